// Sub-mesh, geodesic centre and seed frame of the feature eraser's exponential maps.

#include "QKFeatureEraserGeodesic.h"

#include "MeshBoundaryLoops.h"

#include <cmath>
#include <limits>
#include <queue>

namespace QK::FeatureEraser::Detail
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

FDynamicMesh3 ExtractGeometry(const FDynamicMesh3& Source, const std::vector<int32>& Triangles, std::vector<int32>& TriangleMapOut,
                              std::vector<int32>& VertexMapOut)
{
    FDynamicMesh3 Sub;
    TriangleMapOut.clear();
    VertexMapOut.clear();
    std::vector<int32> NewOf(size_t(std::max(0, Source.MaxVertexID())), -1);
    for (int32 Tid : Triangles)
    {
        if (!Source.IsTriangle(Tid))
            continue;
        const FIndex3i Tri = Source.GetTriangle(Tid);
        FIndex3i Mapped;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // A reference into the table, so the assignment below records the new id and later
            // triangles sharing this vertex reuse it, which keeps the sub-mesh connected.
            int32& New = NewOf[size_t(Tri[Corner])];
            if (New < 0)
            {
                New = Sub.AppendVertex(Source.GetVertex(Tri[Corner]));
                VertexMapOut.push_back(Tri[Corner]);
            }
            Mapped[Corner] = New;
        }
        // A rejected triangle gets a negative id and no map entry, which keeps the map's index
        // equal to the sub-mesh triangle id.
        if (Sub.AppendTriangle(Mapped) >= 0)
            TriangleMapOut.push_back(Tid);
    }
    return Sub;
}

int32 FindGeodesicCentreVertex(const FDynamicMesh3& Mesh)
{
    int32 First = -1;
    for (int32 Vid : Mesh.VertexIndicesItr())
    {
        First = Vid;
        break;
    }
    if (First < 0)
        return -1;
    UE::Geometry::FMeshBoundaryLoops Loops(&Mesh);
    // The loop is picked by its number of vertices, not by its length in space.
    const int32 Longest = Loops.GetMaxVerticesLoopIndex();
    if (Longest < 0)
        return First;

    // Dijkstra over edge lengths from every vertex of the loop at once.
    std::vector<double> Dist(size_t(Mesh.MaxVertexID()), std::numeric_limits<double>::infinity());
    using FEntry = std::pair<double, int32>;
    std::priority_queue<FEntry, std::vector<FEntry>, std::greater<FEntry>> Queue;
    for (int32 Vid : Loops[Longest].Vertices)
    {
        Dist[size_t(Vid)] = 0;
        Queue.push({0.0, Vid});
    }
    while (!Queue.empty())
    {
        const auto [D, Vid] = Queue.top();
        Queue.pop();
        // A vertex is queued again whenever its distance drops. If it was queued at 5 and then at
        // 3, the entry at 3 is handled first and the one at 5 is skipped here as outdated.
        if (D > Dist[size_t(Vid)])
            continue;
        for (int32 Nbr : Mesh.VtxVerticesItr(Vid))
        {
            const double Next = D + (Mesh.GetVertex(Nbr) - Mesh.GetVertex(Vid)).Length();
            if (Next < Dist[size_t(Nbr)])
            {
                Dist[size_t(Nbr)] = Next;
                Queue.push({Next, Nbr});
            }
        }
    }
    int32 Best = -1;
    // Starting below 0 lets a vertex at distance 0 win, so a region whose vertices all lie on the
    // loop, such as a single triangle, still gets a centre. Vertices with no path to the loop stay
    // infinite and are passed over.
    double BestDist = -1;
    for (int32 Vid : Mesh.VertexIndicesItr())
        if (std::isfinite(Dist[size_t(Vid)]) && Dist[size_t(Vid)] > BestDist)
        {
            BestDist = Dist[size_t(Vid)];
            Best = Vid;
        }
    return Best;
}

UE::Geometry::FFrame3d MakeSeedFrame(const FVector3d& Origin, const FVector3d& Normal)
{
    FVector3d Z = Normal.GetSafeNormal();
    // A normal too short to normalise comes back as zero, and the axes below need a unit Z.
    if (Z.IsNearlyZero())
        Z = FVector3d(0, 0, 1);
    // Projecting an axis nearly parallel to Z would leave almost nothing to normalise, hence the
    // switch to world Y. Normal (1, 0, 0) gives X = (0, 1, 0) and Y = Z x X = (0, 0, 1), a
    // right-handed frame.
    const FVector3d Along = std::abs(Z.Dot(FVector3d(1, 0, 0))) > 0.95 ? FVector3d(0, 1, 0) : FVector3d(1, 0, 0);
    const FVector3d X = (Along - Z * Along.Dot(Z)).GetSafeNormal();
    const FVector3d Y = Z.Cross(X);
    return UE::Geometry::FFrame3d(Origin, X, Y, Z);
}
} // namespace QK::FeatureEraser::Detail
