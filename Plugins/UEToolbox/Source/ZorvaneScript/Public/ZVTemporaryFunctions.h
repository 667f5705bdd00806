#pragma once

// Scratch dynamic meshes for scripts, from the engine's one-frame mesh pool.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class UDynamicMesh;

UCLASS()
class UZVScriptLibrary_TemporaryFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_TemporaryFunctions, UBlueprintFunctionLibrary)

public:
    /** A pooled mesh recycled after this frame; null without the pool. */
    static UDynamicMesh* RequestOneFrameTemporaryDynamicMesh();
    /** Hands a pooled mesh back early; the pool refuses (and logs) meshes it did not make. */
    static void ReturnTemporaryDynamicMesh(UDynamicMesh* Mesh);
};
