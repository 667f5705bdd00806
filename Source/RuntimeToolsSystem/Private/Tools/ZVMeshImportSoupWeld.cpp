// The last step of the STL weld: a soup welded at its coincident points is split again where shells
// only touch at a point, so what stays joined is what coincident edges join. Bowtie vertices are rare,
// so they are found in parallel and split one by one.

#include "Tools/ZVMeshImportUtils.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <numeric>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex2i;
using UE::Geometry::FIndex3i;

namespace
{
int32 FindRoot(std::vector<int32>& Parent, int32 I)
{
    while (Parent[size_t(I)] != I)
    {
        Parent[size_t(I)] = Parent[size_t(Parent[size_t(I)])];
        I = Parent[size_t(I)];
    }
    return I;
}

std::vector<int32> FindBowtieVertices(const FDynamicMesh3& Mesh)
{
    std::vector<uint8> bIsBowtie(size_t(Mesh.MaxVertexID()), 0);
    tbb::parallel_for(tbb::blocked_range<int32>(0, Mesh.MaxVertexID(), 16384), [&](const tbb::blocked_range<int32>& Range) {
        for (int32 Vid = Range.begin(); Vid != Range.end(); ++Vid)
        {
            bIsBowtie[size_t(Vid)] = Mesh.IsBowtieVertex(Vid) ? 1 : 0;
        }
    });
    std::vector<int32> Bowties;
    for (int32 Vid = 0; Vid < Mesh.MaxVertexID(); ++Vid)
    {
        if (bIsBowtie[size_t(Vid)]) Bowties.push_back(Vid);
    }
    return Bowties;
}

/** The fan of each triangle at Vid: the index (into Triangles) of the fan's first triangle. */
std::vector<int32> GroupFans(const FDynamicMesh3& Mesh, int32 Vid, const std::vector<int32>& Triangles)
{
    std::vector<int32> Parent(Triangles.size());
    std::iota(Parent.begin(), Parent.end(), 0);
    const auto IndexOf = [&Triangles](int32 Tid) {
        return int32(std::lower_bound(Triangles.begin(), Triangles.end(), Tid) - Triangles.begin());
    };
    for (const int32 Eid : Mesh.VtxEdgesItr(Vid))
    {
        const FIndex2i Pair = Mesh.GetEdgeT(Eid);
        if (Pair.A < 0 || Pair.B < 0) continue;
        const int32 A = FindRoot(Parent, IndexOf(Pair.A));
        const int32 B = FindRoot(Parent, IndexOf(Pair.B));
        Parent[size_t(std::max(A, B))] = std::min(A, B);
    }
    for (size_t I = 0; I < Parent.size(); ++I) Parent[I] = FindRoot(Parent, int32(I));
    return Parent;
}
} // namespace

int32 ZVMeshImportUtils::SplitBowtieVertices(FDynamicMesh3& Mesh)
{
    int32 NumAdded = 0;
    std::vector<int32> Triangles;
    for (const int32 Vid : FindBowtieVertices(Mesh))
    {
        Mesh.GetVtxTriangles(Vid, Triangles);
        std::sort(Triangles.begin(), Triangles.end());
        const std::vector<int32> Fan = GroupFans(Mesh, Vid, Triangles);
        const FVector3d Position = Mesh.GetVertex(Vid);
        std::vector<int32> VertexOfFan(Triangles.size(), -1);
        VertexOfFan[0] = Vid;  // the fan of the lowest triangle id keeps the vertex
        for (size_t I = 0; I < Triangles.size(); ++I)
        {
            int32& NewVid = VertexOfFan[size_t(Fan[I])];
            if (NewVid < 0)
            {
                NewVid = Mesh.AppendVertex(Position);
                ++NumAdded;
            }
            if (NewVid == Vid) continue;
            FIndex3i Corners = Mesh.GetTriangle(Triangles[I]);
            for (int32 K = 0; K < 3; ++K)
            {
                if (Corners[K] == Vid) Corners[K] = NewVid;
            }
            Mesh.SetTriangle(Triangles[I], Corners, false);
        }
    }
    return NumAdded;
}
