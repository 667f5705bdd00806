#pragma once

// Turns a grid object into a triangle mesh held by a dynamic mesh object, with the grid-to-mesh
// conversion of the engine bridge. The grid is copied under its lock and meshed afterwards, so the
// grid is never blocked while meshing runs and later edits do not reach the result.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

class UDynamicMesh;
class UZVModelGrid;

UCLASS()
class UZVScriptLibrary_ModelGridMeshing : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_ModelGridMeshing, UBlueprintFunctionLibrary)

public:
    /** Replaces TargetMesh's content by the mesh of TargetGrid under Options; returns TargetGrid. */
    static UZVModelGrid* GenerateMeshForModelGridV1(UZVModelGrid* TargetGrid, UDynamicMesh* TargetMesh,
                                                    const FModelGridMeshingOptionsV1& Options);
};
