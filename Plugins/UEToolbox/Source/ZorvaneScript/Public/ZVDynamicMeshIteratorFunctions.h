#pragma once

// A script callback for every vertex of a dynamic mesh, or for every element of a mesh selection.
// No edit or read access is open while a callback runs, so callbacks may change the mesh; vertices
// they add are not visited and vertices they remove are skipped.

#include "CoreMinimal.h"
#include "GeometryScript/GeometryScriptSelectionTypes.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

class UDynamicMesh;

UCLASS()
class UZVScriptLibrary_DynamicMeshIterators : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_DynamicMeshIterators, UBlueprintFunctionLibrary)

public:
    static UDynamicMesh* ForEachMeshVertexV1(UDynamicMesh* TargetMesh, const FProcessDynamicMeshVertexDelegate& ProcessVertexFunc);
    /** The selection's indices of its own kind, fixed before the first call, in selection order. */
    static UDynamicMesh* ForEachMeshSelectionIndexV1(UDynamicMesh* TargetMesh, FGeometryScriptMeshSelection Selection,
                                                     const FProcessDynamicMeshIndexDelegate& ProcessIndexFunc);
};
