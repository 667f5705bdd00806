// The mesh hull: the point hull of the vertices, optionally reduced to its most prominent vertices,
// written out as a compact mesh in source-vertex order.
#include "Operations/MeshConvexHull.h"

#include "CompGeom/ConvexHull3.h"

#include <algorithm>

namespace UE::Geometry
{
namespace
{
/** The hull's vertices (indices into Points, increasing) and its triangles renumbered onto them. */
void CompactHull(const std::vector<FIndex3i>& Triangles, size_t PointCount, std::vector<int32>& Used, std::vector<FIndex3i>& Local)
{
    std::vector<int32> Remap(PointCount, -1);
    for (const FIndex3i& T : Triangles)
    {
        Remap[size_t(T.A)] = Remap[size_t(T.B)] = Remap[size_t(T.C)] = 0;
    }
    Used.clear();
    for (size_t Index = 0; Index < PointCount; ++Index)
    {
        if (Remap[Index] == 0)
        {
            Remap[Index] = int32(Used.size());
            Used.push_back(int32(Index));
        }
    }
    Local.clear();
    for (const FIndex3i& T : Triangles)
    {
        Local.emplace_back(Remap[size_t(T.A)], Remap[size_t(T.B)], Remap[size_t(T.C)]);
    }
}
} // namespace

bool FMeshConvexHull::Compute()
{
    ConvexHull.Clear();
    if (!Mesh)
    {
        return false;
    }
    std::vector<FVector3d> Points;
    Points.reserve(size_t(Mesh->VertexCount()));
    for (const int32 VertexID : Mesh->VertexIndicesItr())
    {
        Points.push_back(Mesh->GetVertex(VertexID));
    }
    FConvexHull3d Hull;
    if (!Hull.Solve(Points))
    {
        return false;
    }
    std::vector<int32> Used;
    std::vector<FIndex3i> Triangles;
    CompactHull(Hull.GetTriangles(), Points.size(), Used, Triangles);
    if (bPostSimplify && int32(Triangles.size()) > MaxTargetFaceCount)
    {
        // A closed triangulated hull of V vertices has 2V - 4 triangles.
        std::vector<FVector3d> HullPoints;
        for (const int32 Index : Used)
        {
            HullPoints.push_back(Points[size_t(Index)]);
        }
        FConvexHull3d Reduced;
        Reduced.MaxVertices = std::max(4, MaxTargetFaceCount / 2 + 2);
        if (!Reduced.Solve(HullPoints))
        {
            return false;
        }
        std::vector<int32> ReducedUsed;
        CompactHull(Reduced.GetTriangles(), HullPoints.size(), ReducedUsed, Triangles);
        for (int32& Index : ReducedUsed)
        {
            Index = Used[size_t(Index)];
        }
        Used = std::move(ReducedUsed);
    }
    for (const int32 Index : Used)
    {
        ConvexHull.AppendVertex(Points[size_t(Index)]);
    }
    for (const FIndex3i& T : Triangles)
    {
        ConvexHull.AppendTriangle(T);
    }
    return ConvexHull.TriangleCount() > 0;
}
} // namespace UE::Geometry
