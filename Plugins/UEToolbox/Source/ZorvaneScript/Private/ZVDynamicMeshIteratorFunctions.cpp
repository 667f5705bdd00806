// The dynamic-mesh iterators; see ZVDynamicMeshIteratorFunctions.h.

#include "ZVDynamicMeshIteratorFunctions.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"
#include "ZVScriptSupport.h"

#include <vector>

// Runs a script callback over a mesh's vertices or over the indices of a selection. Both functions
// turn away a null mesh and an unbound callback with a warning before doing any work. The callback
// receives the mesh itself, so what the loops visit is settled with edits during the loop in mind.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_DynamicMeshIterators, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(ForEachMeshVertexV1)
    OBJECT_STATIC_FUNCTION(ForEachMeshSelectionIndexV1)
END_OBJECT_CLASS()

using namespace ZVScript;

UDynamicMesh* UZVScriptLibrary_DynamicMeshIterators::ForEachMeshVertexV1(UDynamicMesh* TargetMesh,
                                                                         const FProcessDynamicMeshVertexDelegate& ProcessVertexFunc)
{
    if (!TargetMesh)
    {
        WarnTargetMeshNull("ForEachMeshVertexV1");
        return nullptr;
    }
    if (!ProcessVertexFunc.IsBound())
    {
        WarnDelegateUnbound("ForEachMeshVertexV1", "ProcessVertexFunc");
        return TargetMesh;
    }
    // The slot count is taken once, so vertices the callback appends at higher IDs are not
    // visited. IDs can have gaps: with 0, 1 and 3 in use the count is 4, and IsVertex rejects slot
    // 2.
    const int32 VertexSlots = TargetMesh->GetMeshRef().MaxVertexID();
    for (int32 VertexID = 0; VertexID < VertexSlots; ++VertexID)
    {
        // Read afresh each time: the previous callback may have changed the mesh.
        const UE::Geometry::FDynamicMesh3& Mesh = TargetMesh->GetMeshRef();
        if (VertexID >= Mesh.MaxVertexID() || !Mesh.IsVertex(VertexID))
            continue;
        ProcessVertexFunc.ExecuteIfBound(TargetMesh, VertexID, FVector(Mesh.GetVertex(VertexID)));
    }
    return TargetMesh;
}

UDynamicMesh* UZVScriptLibrary_DynamicMeshIterators::ForEachMeshSelectionIndexV1(UDynamicMesh* TargetMesh,
                                                                                 FGeometryScriptMeshSelection Selection,
                                                                                 const FProcessDynamicMeshIndexDelegate& ProcessIndexFunc)
{
    if (!TargetMesh)
    {
        WarnTargetMeshNull("ForEachMeshSelectionIndexV1");
        return nullptr;
    }
    if (!ProcessIndexFunc.IsBound())
    {
        WarnDelegateUnbound("ForEachMeshSelectionIndexV1", "ProcessIndexFunc");
        return TargetMesh;
    }
    std::vector<int32> Indices;
    EGeometryScriptIndexType IndexType = EGeometryScriptIndexType::Any;
    // The index list is built before the first callback, so later edits do not change which
    // indices follow. IndexType is not passed on; the callback receives only the mesh and the
    // number.
    Selection.ConvertToMeshIndexArray(TargetMesh->GetMeshRef(), Indices, IndexType, EGeometryScriptIndexType::Any);
    for (int32 Index : Indices)
        ProcessIndexFunc.ExecuteIfBound(TargetMesh, Index);
    return TargetMesh;
}
