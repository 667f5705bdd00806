#pragma once

// The renderer tests' small mesh: a 200 x 200 panel in the plane X = 0 facing -X, split down the
// middle into a left and a right half that share the middle column of vertices.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

namespace PanelMesh
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

// Vertices 0..2 along the bottom (Y = -100, 0, 100 at Z = -100), 3..5 along the top; the middle column
// can come forward (towards the camera at -X) to fold the panel along it.
inline FDynamicMesh3 MakePanel(double MiddleX = 0.0)
{
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups();
    for (const double Z : {-100.0, 100.0})
    {
        for (const double Y : {-100.0, 0.0, 100.0})
        {
            Mesh.AppendVertex(FVector3d(Y == 0.0 ? MiddleX : 0.0, Y, Z));
        }
    }
    Mesh.AppendTriangle(0, 1, 4, 1);
    Mesh.AppendTriangle(0, 4, 3, 1);
    Mesh.AppendTriangle(1, 2, 5, 2);
    Mesh.AppendTriangle(1, 5, 4, 2);
    Mesh.EnableAttributes();
    return Mesh;
}

// Gives the left triangles (0, 1) element values Left and the right ones (2, 3) Right, with separate
// elements for the shared middle vertices 1 and 4.
template <typename OverlayType, typename ValueType>
inline void SplitOverlay(FDynamicMesh3& Mesh, OverlayType& Overlay, const ValueType& Left, const ValueType& Right)
{
    Overlay.ClearElements();
    Overlay.InitializeTriangles(Mesh.MaxTriangleID());
    int32 LeftElements[6];
    int32 RightElements[6];
    for (int32 Vertex = 0; Vertex < 6; ++Vertex)
    {
        LeftElements[Vertex] = Overlay.AppendElement(Left);
        RightElements[Vertex] = Overlay.AppendElement(Right);
    }
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(TriangleID);
        const int32* Elements = TriangleID < 2 ? LeftElements : RightElements;
        Overlay.SetTriangle(TriangleID, FIndex3i(Elements[T.A], Elements[T.B], Elements[T.C]));
    }
}

// One element per vertex, shared by all its corners (no seams), with the value ValueOf(VertexID).
template <typename OverlayType, typename ValueFunction>
inline void ShareOverlay(FDynamicMesh3& Mesh, OverlayType& Overlay, ValueFunction ValueOf)
{
    Overlay.ClearElements();
    Overlay.InitializeTriangles(Mesh.MaxTriangleID());
    int32 Elements[6];
    for (int32 Vertex = 0; Vertex < 6; ++Vertex)
    {
        Elements[Vertex] = Overlay.AppendElement(ValueOf(Vertex));
    }
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(TriangleID);
        Overlay.SetTriangle(TriangleID, FIndex3i(Elements[T.A], Elements[T.B], Elements[T.C]));
    }
}
} // namespace PanelMesh
