// T-junction resolution: a uniform hash grid over the boundary vertices, sized by the mean
// boundary edge length, answers which vertices may lie on an edge; each edge is split at its
// nearest-to-start junction and the remainder is searched again, so an edge with several junction
// vertices along it is split at each of them.
#include "Operations/ResolveMeshTJunctions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace UE::Geometry
{
namespace
{
// Splits boundary edges where another boundary vertex lies on them, so that both sides of a crack
// get matching vertices. Apply measures the boundary, fills the grid from it and works through a
// stack of edges, asking the grid for candidates near each one. A split puts the new vertex
// exactly on the junction, adds it to the grid and stacks both halves. The two coincident vertices
// stay separate, as nothing here merges them.
struct FCellKey
{
    int64_t X, Y, Z;
    bool operator==(const FCellKey& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};
struct FCellHash
{
    // Different cells may share a hash value; the map then tells them apart by FCellKey's
    // equality.
    size_t operator()(const FCellKey& K) const
    {
        return size_t(K.X * 73856093) ^ size_t(K.Y * 19349663) ^ size_t(K.Z * 83492791);
    }
};

class FBoundaryVertexGrid
{
public:
    FBoundaryVertexGrid(const FDynamicMesh3& Mesh, double InCellSize) : CellSize(InCellSize)
    {
        for (int32_t EdgeID : Mesh.EdgeIndicesItr())
        {
            if (!Mesh.IsBoundaryEdge(EdgeID))
                continue;
            const FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
            // A boundary vertex is normally an end of several boundary edges, and Seen lets it
            // into the grid once.
            for (int32_t VertexID : {Ends.A, Ends.B})
                if (Seen.insert(VertexID).second)
                    Cells[KeyOf(Mesh.GetVertex(VertexID))].push_back(VertexID);
        }
    }
    void Add(int32_t VertexID, const FVector3d& Position) { Cells[KeyOf(Position)].push_back(VertexID); }

    /** Calls Visit for every vertex in a cell that overlaps the box [Min, Max]. */
    template <class F>
    void ForEachNear(const FVector3d& Min, const FVector3d& Max, F&& Visit) const
    {
        // Whole cells are visited, so Visit also receives vertices outside the box and must do the
        // exact distance test itself.
        const FCellKey Lo = KeyOf(Min), Hi = KeyOf(Max);
        for (int64_t X = Lo.X; X <= Hi.X; ++X)
            for (int64_t Y = Lo.Y; Y <= Hi.Y; ++Y)
                for (int64_t Z = Lo.Z; Z <= Hi.Z; ++Z)
                {
                    const auto Found = Cells.find(FCellKey{X, Y, Z});
                    if (Found != Cells.end())
                        for (int32_t VertexID : Found->second)
                            Visit(VertexID);
                }
    }

private:
    FCellKey KeyOf(const FVector3d& P) const
    {
        // Rounding down, not towards zero, keeps cells equally wide across the origin: with cell
        // size 1, -0.5 falls in cell -1 and 0.5 in cell 0.
        return FCellKey{int64_t(std::floor(P.X / CellSize)), int64_t(std::floor(P.Y / CellSize)),
                        int64_t(std::floor(P.Z / CellSize))};
    }
    double CellSize;
    std::unordered_map<FCellKey, std::vector<int32_t>, FCellHash> Cells;
    std::unordered_set<int32_t> Seen;
};

double MeanBoundaryEdgeLength(const FDynamicMesh3& Mesh, int32_t& CountOut)
{
    double Sum = 0;
    CountOut = 0;
    for (int32_t EdgeID : Mesh.EdgeIndicesItr())
    {
        if (!Mesh.IsBoundaryEdge(EdgeID))
            continue;
        const FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
        Sum += (Mesh.GetVertex(Ends.A) - Mesh.GetVertex(Ends.B)).Length();
        ++CountOut;
    }
    return CountOut > 0 ? Sum / CountOut : 0.0;
}
} // namespace

bool FResolveMeshTJunctions::Apply()
{
    NumSplitEdges = 0;
    int32_t NumBoundaryEdges = 0;
    const double MeanLength = MeanBoundaryEdgeLength(*Mesh, NumBoundaryEdges);
    if (NumBoundaryEdges == 0 || !std::isfinite(MeanLength))
        return true;
    const double Tolerance = std::max(DistanceTolerance, 0.0);
    // The small addend keeps the cell size above zero when the boundary edges have no length and
    // the tolerance is 0, as KeyOf divides by it.
    FBoundaryVertexGrid Grid(*Mesh, std::max(MeanLength, 4.0 * Tolerance) + 1e-12);

    std::vector<int32_t> Pending;
    for (int32_t EdgeID : Mesh->EdgeIndicesItr())
        if (Mesh->IsBoundaryEdge(EdgeID))
            Pending.push_back(EdgeID);
    const double ToleranceSq = Tolerance * Tolerance;
    while (!Pending.empty())
    {
        const int32_t EdgeID = Pending.back();
        Pending.pop_back();
        if (!Mesh->IsEdge(EdgeID) || !Mesh->IsBoundaryEdge(EdgeID))
            continue;
        const FIndex2i Ends = Mesh->GetEdgeV(EdgeID);
        const FVector3d A = Mesh->GetVertex(Ends.A), B = Mesh->GetVertex(Ends.B);
        const FVector3d AB = B - A;
        const double LengthSq = AB.SquaredLength();
        // An edge no longer than twice the tolerance is left alone. Written as a negated
        // comparison, the test also skips a length that is NaN.
        if (!(LengthSq > 4.0 * ToleranceSq))
            continue;
        const FVector3d Pad(Tolerance, Tolerance, Tolerance);
        const FVector3d Min(std::min(A.X, B.X), std::min(A.Y, B.Y), std::min(A.Z, B.Z));
        const FVector3d Max(std::max(A.X, B.X), std::max(A.Y, B.Y), std::max(A.Z, B.Z));
        int32_t Best = -1;
        double BestT = 2.0;
        FVector3d BestPosition;
        Grid.ForEachNear(Min - Pad, Max + Pad, [&](int32_t VertexID) {
            if (VertexID == Ends.A || VertexID == Ends.B || !Mesh->IsVertex(VertexID))
                return;
            const FVector3d P = Mesh->GetVertex(VertexID);
            const double T = ((P - A) | AB) / LengthSq;
            if (T <= 0.0 || T >= 1.0 || T >= BestT)
                return;
            // The vertex must be nearer to the line than the tolerance, yet farther than that from
            // both ends. The end test also makes the loop finish: after a split the junction
            // coincides with an end of both halves and is not chosen for them again.
            if ((A + AB * T - P).SquaredLength() >= ToleranceSq || (P - A).SquaredLength() <= ToleranceSq ||
                (P - B).SquaredLength() <= ToleranceSq)
                return;
            Best = VertexID;
            BestT = T;
            BestPosition = P;
        });
        if (Best < 0)
            continue;
        FEdgeSplitInfo Split;
        if (Mesh->SplitEdge(EdgeID, Split, BestT) != EMeshResult::Ok)
            continue;
        // The split point lies on the edge, up to a tolerance away from the junction, so it is
        // moved onto it.
        Mesh->SetVertex(Split.NewVertex, BestPosition);
        Grid.Add(Split.NewVertex, BestPosition);
        ++NumSplitEdges;
        // For an edge from 0 to 10 with junctions at 3 and 7, the first split is at T = 0.3, and
        // the 3 to 10 half then finds 7.
        Pending.push_back(EdgeID);
        Pending.push_back(Split.NewEdges.A);
    }
    return true;
}
} // namespace UE::Geometry
