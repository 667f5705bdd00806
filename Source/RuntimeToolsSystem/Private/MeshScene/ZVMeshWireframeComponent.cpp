/*
 * Turns the edges of a mesh into coloured line segments for an overlay. The mesh is not held here:
 * MeshSource lends it to a callback, both for collecting lines and for computing bounds. After the
 * mesh or a switch changes, UpdateWireframe has to be called so that bounds and render state
 * follow.
 */
#include "MeshScene/ZVMeshWireframeComponent.h"

#include "UObject/Reflection.h"

using UE::Geometry::FDynamicMesh3;

BEGIN_OBJECT_CLASS(UZVMeshWireframeComponent, "RuntimeToolsSystem")
    OBJECT_PROPERTY(bEnableWireframe)
    OBJECT_PROPERTY(bEnableBoundaryEdges)
    OBJECT_PROPERTY(BoundaryEdgeThickness)
END_OBJECT_CLASS()

int32 UZVMeshWireframeComponent::GetEdgeType(const FDynamicMesh3& Mesh, int32 EdgeID)
{
    return Mesh.IsBoundaryEdge(EdgeID) ? EdgeTypeRegularBoundary : EdgeTypeRegular;
}

void UZVMeshWireframeComponent::UpdateWireframe()
{
    ++Revision;
    UpdateBounds();
    MarkRenderStateDirty();
}

void UZVMeshWireframeComponent::CollectLines(std::vector<FVector>& OutEndpoints, std::vector<FColor>& OutColors) const
{
    // Cleared before the early return, so a caller reusing its arrays gets no stale lines when
    // both switches are off.
    OutEndpoints.clear();
    OutColors.clear();
    if (!MeshSource || (!bEnableWireframe && !bEnableBoundaryEdges))
    {
        return;
    }
    MeshSource([&](const FDynamicMesh3& Mesh) {
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            const bool bBoundary = GetEdgeType(Mesh, EdgeID) == EdgeTypeRegularBoundary;
            // With only boundary edges enabled, interior edges are dropped here.
            if (!(bBoundary && bEnableBoundaryEdges) && !bEnableWireframe)
            {
                continue;
            }
            const auto Ends = Mesh.GetEdgeV(EdgeID);
            OutEndpoints.push_back(Mesh.GetVertex(Ends.A));
            OutEndpoints.push_back(Mesh.GetVertex(Ends.B));
            // One colour per two endpoints: 3 edges give 6 points and 3 colours.
            OutColors.push_back(bBoundary && bEnableBoundaryEdges ? BoundaryEdgeColor : WireframeColor);
        }
    });
}

FBoxSphereBounds UZVMeshWireframeComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    FBoxSphereBounds Result;
    if (!MeshSource)
    {
        return Result;
    }
    MeshSource([&](const FDynamicMesh3& Mesh) {
        if (Mesh.TriangleCount() == 0 && Mesh.VertexCount() == 0)
        {
            // An empty mesh has no usable box, so the default bounds stay.
            return;
        }
        const auto Box = Mesh.GetBounds();
        FBox LocalBox(FVector(Box.Min), FVector(Box.Max));
        Result = FBoxSphereBounds(LocalBox.TransformBy(LocalToWorld.ToMatrixWithScale()));
    });
    return Result;
}
