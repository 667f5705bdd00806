// RemoveDegenerateTriangles: duplicates by hashed corner positions, then short-edge collapses, then
// cap flips, on a copy that replaces the mesh when every stage ran.
#include "Operations/Repair/RemoveDegenerateTriangles.h"

#include "RepairPredicates.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace UE::Geometry
{
namespace
{
using FCornerKey = std::array<double, 9>;
// Mixes the nine coordinates in order, so equal keys give equal hashes. This holds for 0.0 and
// -0.0 too: they compare equal, and std::hash must then agree.
struct FCornerKeyHash
{
    size_t operator()(const FCornerKey& Key) const
    {
        size_t Seed = 0;
        for (double V : Key) Seed ^= std::hash<double>()(V) + 0x9e3779b97f4a7c15ull + (Seed << 6) + (Seed >> 2);
        return Seed;
    }
};

// Sorts the corners by X, then Y, then Z, so neither the starting corner nor the winding affects
// the key. Corners (1,0,0), (0,1,0), (0,0,0) in any order give 0,0,0, 0,1,0, 1,0,0. The
// coordinates must not be NaN, or the comparison would give std::sort no valid order; the entry
// point checks this first.
FCornerKey SortedCorners(const FDynamicMesh3& Mesh, int32_t Tid)
{
    std::array<FVector3d, 3> P;
    Mesh.GetTriVertices(Tid, P[0], P[1], P[2]);
    std::sort(P.begin(), P.end(), [](const FVector3d& A, const FVector3d& B) {
        return A.X != B.X ? A.X < B.X : (A.Y != B.Y ? A.Y < B.Y : A.Z < B.Z);
    });
    return {P[0].X, P[0].Y, P[0].Z, P[1].X, P[1].Y, P[1].Z, P[2].X, P[2].Y, P[2].Z};
}

// Compares exact positions rather than vertex ids, so triangles on separate but coincident
// vertices match, as do two wound in opposite directions. The first one met stays. Removal waits
// until the loop ends, so the mesh does not change while it is being iterated.
int32_t RemoveDuplicates(FDynamicMesh3& Mesh)
{
    std::unordered_set<FCornerKey, FCornerKeyHash> Seen;
    std::vector<int32_t> Duplicates;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
        if (!Seen.insert(SortedCorners(Mesh, Tid)).second) Duplicates.push_back(Tid);
    for (int32_t Tid : Duplicates) Mesh.RemoveTriangle(Tid, true, false);
    return int32_t(Duplicates.size());
}

// Lists the short edges first and collapses them afterwards, because a collapse changes the edges
// being iterated. Edges that become short through a collapse are not added to the list.
int32_t CollapseShortEdges(FDynamicMesh3& Mesh, double MinLength)
{
    std::vector<int32_t> Short;
    for (int32_t Eid : Mesh.EdgeIndicesItr())
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        if ((Mesh.GetVertex(V.A) - Mesh.GetVertex(V.B)).Length() < MinLength) Short.push_back(Eid);
    }
    int32_t Collapsed = 0;
    for (int32_t Eid : Short)
    {
        // An earlier collapse may have removed this edge or moved one of its ends, so both its
        // existence and its length are tested again before it is touched.
        if (!Mesh.IsEdge(Eid)) continue;
        FIndex2i V = Mesh.GetEdgeV(Eid);
        if ((Mesh.GetVertex(V.A) - Mesh.GetVertex(V.B)).Length() >= MinLength) continue;
        // Keep a boundary vertex where there is one, so the border does not move inward.
        if (Mesh.IsBoundaryVertex(V.B) && !Mesh.IsBoundaryVertex(V.A)) std::swap(V.A, V.B);
        // V.A is the vertex kept, and the parameter 0.0 leaves it where it is instead of sliding
        // it along the edge.
        FEdgeCollapseInfo Info;
        if (Mesh.CollapseEdge(V.A, V.B, 0.0, Info) == EMeshResult::Ok) ++Collapsed;
    }
    return Collapsed;
}

// Twice the area over the longest edge is the triangle's smallest height. With a longest edge of
// 10 and an area of 0.05 the height is 0.01, a sliver for a MinLength of 0.1. The test for a zero
// longest edge comes first to avoid dividing by zero. LongEdgeIndex tells FixSlivers which edge to
// flip.
bool IsSliver(const FDynamicMesh3& Mesh, int32_t Tid, double MinLength, int32_t& LongEdgeIndex)
{
    const double Longest = Repair::LongestEdge(Mesh, Tid, LongEdgeIndex);
    return Longest <= 0 || 2.0 * Mesh.GetTriArea(Tid) / Longest < MinLength;
}

void FixSlivers(FDynamicMesh3& Mesh, double MinLength, bool bRemoveUnfixable, FRemoveDegenerateTrianglesResult& Result)
{
    std::vector<int32_t> Slivers;
    int32_t EdgeIndex = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
        if (IsSliver(Mesh, Tid, MinLength, EdgeIndex)) Slivers.push_back(Tid);
    for (int32_t Tid : Slivers)
    {
        // Work on an earlier sliver may have removed or reshaped this one. The repeated test also
        // refreshes EdgeIndex, which otherwise would still belong to another triangle.
        if (!Mesh.IsTriangle(Tid) || !IsSliver(Mesh, Tid, MinLength, EdgeIndex)) continue;
        // A cap's corner lies on its long edge: flipping that edge gives two triangles with area.
        const int32_t Eid = Mesh.GetTriEdge(Tid, EdgeIndex);
        FEdgeFlipInfo Flip;
        // A boundary edge has a triangle on one side only, so there is nothing to flip it with.
        if (!Mesh.IsBoundaryEdge(Eid) && Mesh.FlipEdge(Eid, Flip) == EMeshResult::Ok)
        {
            int32_t Unused = 0;
            // The flip also reshapes the neighbour, so it counts only when neither of the two
            // triangles is a sliver afterwards.
            if (!IsSliver(Mesh, Flip.Triangles.A, MinLength, Unused) && !IsSliver(Mesh, Flip.Triangles.B, MinLength, Unused))
            {
                ++Result.FlippedEdges;
                continue;
            }
            FEdgeFlipInfo Undo;
            // The flipped edge now joins the two formerly opposite vertices, so it is looked up by
            // them to turn it back.
            Mesh.FlipEdge(Flip.OpposingVerts.A, Flip.OpposingVerts.B, Undo); // did not help: back
        }
        // Reached when the edge is on the boundary, the flip was refused or it was undone. Without
        // bRemoveUnfixable the sliver stays and is not counted.
        if (bRemoveUnfixable && Mesh.IsTriangle(Tid) && Mesh.RemoveTriangle(Tid, true, false) == EMeshResult::Ok) ++Result.RemovedDegenerate;
    }
}
} // namespace

FRemoveDegenerateTrianglesResult RemoveDegenerateTriangles(FDynamicMesh3& Mesh, const FRemoveDegenerateTrianglesOptions& Options, FProgressCancel* Progress)
{
    FRemoveDegenerateTrianglesResult Result;
    const auto Fail = [&](EMeshRepairStatus Status, const char* Message) {
        Result = FRemoveDegenerateTrianglesResult();
        Result.Status = Status;
        Result.Message = Message;
        return Result;
    };
    if (!(Options.MinEdgeLength >= 0) || !std::isfinite(Options.MinEdgeLength)) return Fail(EMeshRepairStatus::InvalidInput, "the minimum edge length is out of range");
    if (!Repair::HasFiniteVertices(Mesh)) return Fail(EMeshRepairStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");
    FDynamicMesh3 Work(Mesh);
    if (Options.bRemoveDuplicates) Result.RemovedDuplicates = RemoveDuplicates(Work);
    if (Repair::IsCancelled(Progress)) return Fail(EMeshRepairStatus::Cancelled, "cancelled");
    // Collapses run before the sliver stage, so triangles that are thin because of one short edge
    // are mostly gone by then. A MinEdgeLength of zero skips both stages and leaves only the
    // duplicate removal.
    if (Options.MinEdgeLength > 0) Result.CollapsedEdges = CollapseShortEdges(Work, Options.MinEdgeLength);
    if (Repair::IsCancelled(Progress)) return Fail(EMeshRepairStatus::Cancelled, "cancelled");
    if (Options.MinEdgeLength > 0) FixSlivers(Work, Options.MinEdgeLength, Options.bRemoveUnfixable, Result);
    if (Repair::IsCancelled(Progress)) return Fail(EMeshRepairStatus::Cancelled, "cancelled");
    Result.ChangedCount = Result.RemovedDuplicates + Result.CollapsedEdges + Result.FlippedEdges + Result.RemovedDegenerate;
    if (Result.ChangedCount == 0) return Result;
    // Flips free no ids, so a run that only flipped skips the compaction. After any other change,
    // triangle and vertex ids held by the caller may no longer be valid.
    if (Result.RemovedDuplicates + Result.RemovedDegenerate + Result.CollapsedEdges > 0) Work.CompactInPlace();
    Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
