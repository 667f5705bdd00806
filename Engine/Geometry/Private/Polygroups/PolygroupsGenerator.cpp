/*
 * Splits a mesh into regions of similar facing and writes them out as triangle groups. A flood
 * fill spreads from each unvisited triangle across shared edges, stopping at normals too far from
 * the seed's and, on request, at UV or normal seams. FoundPolygroups keeps the regions, so the
 * search has to run before they are copied to a mesh with the same triangle ids.
 */
#include "Polygroups/PolygroupsGenerator.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

namespace UE::Geometry
{
namespace
{
// A seam in any one UV layer is enough to block; a mesh without attributes blocks nothing.
bool IsBlockedSeam(const FDynamicMesh3& Mesh, int32_t EdgeID, bool bUV, bool bNormal)
{
    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes) return false;
    if (bUV)
    {
        for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
        {
            if (Attributes->GetUVLayer(L)->IsSeamEdge(EdgeID)) return true;
        }
    }
    return bNormal && Attributes->PrimaryNormals() && Attributes->PrimaryNormals()->IsSeamEdge(EdgeID);
}
} // namespace

bool FPolygroupsGenerator::FindPolygroupsFromFaceNormals(double DotTolerance, bool bRespectUVSeams, bool bRespectNormalSeams)
{
    FoundPolygroups.clear();
    const int32_t MaxTID = Mesh->MaxTriangleID();
    std::vector<FVector3d> Normals(size_t(MaxTID), FVector3d::Zero());
    ParallelFor("FindPolygroupsFromFaceNormals", MaxTID, 1024, [&](int32_t T) {
        // Each iteration writes only its own slot, so no locking is needed.
        if (Mesh->IsTriangle(T)) Normals[size_t(T)] = Mesh->GetTriNormal(T);
    });

    std::vector<uint8_t> Visited(size_t(MaxTID), 0);
    std::vector<int32_t> Stack;
    for (int32_t Seed : Mesh->TriangleIndicesItr())
    {
        if (Visited[size_t(Seed)]) continue;
        const FVector3d SeedNormal = Normals[size_t(Seed)];
        std::vector<int32_t> Region{Seed};
        Visited[size_t(Seed)] = 1;
        Stack.assign(1, Seed);
        while (!Stack.empty())
        {
            const int32_t T = Stack.back();
            Stack.pop_back();
            const FIndex3i Edges = Mesh->GetTriEdges(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                const FIndex2i EdgeTris = Mesh->GetEdgeT(Edges[J]);
                const int32_t N = EdgeTris.A == T ? EdgeTris.B : EdgeTris.A;
                if (N < 0 || Visited[size_t(N)]) continue;
                // Measured against the seed's normal, not the adjacent triangle's, so a gently
                // curved surface cannot drift into one group. A tolerance of 0.01 admits about 8
                // degrees. A refused neighbour stays unvisited and can still join through another
                // edge or seed its own region.
                if (1.0 - SeedNormal.Dot(Normals[size_t(N)]) >= DotTolerance) continue;
                if ((bRespectUVSeams || bRespectNormalSeams) && IsBlockedSeam(*Mesh, Edges[J], bRespectUVSeams, bRespectNormalSeams)) continue;
                Visited[size_t(N)] = 1;
                Region.push_back(N);
                Stack.push_back(N);
            }
        }
        FoundPolygroups.push_back(std::move(Region));
    }
    return true;
}

void FPolygroupsGenerator::CopyPolygroupsToMesh(FDynamicMesh3& TargetMesh) const
{
    TargetMesh.DiscardTriangleGroups();
    TargetMesh.EnableTriangleGroups(0);
    for (size_t I = 0; I < FoundPolygroups.size(); ++I)
    {
        // Region 0 becomes group 1, which leaves 0 for triangles in no region.
        for (int32_t T : FoundPolygroups[I]) TargetMesh.SetTriangleGroup(T, int32_t(I) + 1);
    }
}
} // namespace UE::Geometry
