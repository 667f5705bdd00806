// Edge and vertex predicates of the simplifier (see CollapsePredicates.h).
#include "CollapsePredicates.h"

#include <algorithm>

namespace UE::Geometry
{
// Answers the simplifier's questions about edges, vertices and triangle corners by reading the
// per-vertex triangle lists of the work mesh. Those lists can still name triangles that have been
// removed, so the walks skip entries that are not live. Edge triangles feed the feature test, the
// feature test feeds the vertex kind, and the kind decides how a vertex may collapse. Scratch and
// output vectors come from the caller, which lets them be reused between calls.
FEdgeTriangles FindEdgeTriangles(const FSimplifyWorkMesh& Work, int32_t A, int32_t B)
{
    // Either end's list holds the edge's triangles: the shorter one is read.
    if (Work.Lists[size_t(B)].Count < Work.Lists[size_t(A)].Count) std::swap(A, B);
    return FindEdgeTrianglesAt(Work, A, B);
}

// Count goes on past two while T keeps the first two found, so callers must compare Count with 2
// before relying on T.
FEdgeTriangles FindEdgeTrianglesAt(const FSimplifyWorkMesh& Work, int32_t A, int32_t B)
{
    FEdgeTriangles Result;
    for (const int32_t* It = Work.ListBegin(A); It != Work.ListEnd(A); ++It)
    {
        const int32_t T = *It;
        if (!Work.IsLive(T)) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        if (Tri.A != B && Tri.B != B && Tri.C != B) continue;
        if (Result.Count < 2) Result.T[Result.Count] = T;
        ++Result.Count;
    }
    return Result;
}

bool DifferAcrossEdge(const FSimplifyWorkMesh& Work, int32_t T0, int32_t T1, int32_t A, int32_t B)
{
    if (!Work.Groups.empty() && Work.Groups[size_t(T0)] != Work.Groups[size_t(T1)]) return true;
    if (!Work.Materials.empty() && Work.Materials[size_t(T0)] != Work.Materials[size_t(T1)]) return true;
    // Overlay corners are stored three per triangle: corner 2 of triangle 5 is at 5 * 3 + 2 = 17.
    const size_t A0 = size_t(T0) * 3 + size_t(Work.CornerOf(T0, A)), A1 = size_t(T1) * 3 + size_t(Work.CornerOf(T1, A));
    const size_t B0 = size_t(T0) * 3 + size_t(Work.CornerOf(T0, B)), B1 = size_t(T1) * 3 + size_t(Work.CornerOf(T1, B));
    for (const FSimplifyOverlay& Overlay : Work.Overlays)
    {
        if (!Overlay.bSeamsAreFeatures) continue;
        // Element IDs are compared, not values, so two elements with equal values still form a
        // seam.
        if (Overlay.Corners[A0] != Overlay.Corners[A1] || Overlay.Corners[B0] != Overlay.Corners[B1]) return true;
    }
    return false;
}

bool IsFeatureEdge(const FSimplifyWorkMesh& Work, int32_t A, int32_t B, const FEdgeTriangles& EdgeTris)
{
    // The count is tested first because T holds two valid triangles only when the count is at
    // least 2.
    return EdgeTris.Count != 2 || DifferAcrossEdge(Work, EdgeTris.T[0], EdgeTris.T[1], A, B);
}

void CollectNeighbours(const FSimplifyWorkMesh& Work, int32_t V, std::vector<int32_t>& NeighboursOut)
{
    NeighboursOut.clear();
    for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It) __builtin_prefetch(&Work.Triangles[size_t(*It)]);
    for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It)
    {
        if (!Work.IsLive(*It)) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(*It)];
        for (int32_t J = 0; J < 3; ++J)
            if (Tri[J] != V) NeighboursOut.push_back(Tri[J]);
    }
    // Sorting keeps this linear-logarithmic at high-valence vertices (poles of a sphere).
    std::sort(NeighboursOut.begin(), NeighboursOut.end());
    // An interior edge brings its far end in twice, once from each triangle; callers rely on the
    // sorted, duplicate-free result for binary searches and set unions.
    NeighboursOut.erase(std::unique(NeighboursOut.begin(), NeighboursOut.end()), NeighboursOut.end());
}

EVertexKind ClassifyVertex(const FSimplifyWorkMesh& Work, int32_t V, bool bLockBoundaryVertices, std::vector<int64_t>& Scratch)
{
    // (neighbour, triangle) pairs sorted by neighbour: each run is one edge at V with its triangles.
    Scratch.clear();
    for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It)
    {
        if (!Work.IsLive(*It)) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(*It)];
        // The neighbour fills the high 32 bits, so sorting groups by edge, and the low bits give
        // the triangle back.
        for (int32_t J = 0; J < 3; ++J)
            if (Tri[J] != V) Scratch.push_back((int64_t(Tri[J]) << 32) | int64_t(uint32_t(*It)));
    }
    std::sort(Scratch.begin(), Scratch.end());
    int32_t FeatureEdges = 0;
    for (size_t I = 0; I < Scratch.size();)
    {
        const int32_t W = int32_t(Scratch[I] >> 32);
        size_t End = I + 1;
        while (End < Scratch.size() && int32_t(Scratch[End] >> 32) == W) ++End;
        const size_t Count = End - I;
        // More than two triangles on an edge locks the vertex at once, before the pairwise
        // comparison below, which handles just two.
        if (Count > 2 || (Count == 1 && bLockBoundaryVertices)) return EVertexKind::Locked;
        if (Count == 1 || DifferAcrossEdge(Work, int32_t(uint32_t(Scratch[I])), int32_t(uint32_t(Scratch[I + 1])), V, W)) ++FeatureEdges;
        I = End;
    }
    if (FeatureEdges == 0) return EVertexKind::Free;
    // A plain border vertex has two single-triangle edges and becomes Feature; one feature edge (a
    // line's end) or three and more (a corner) give Locked.
    return FeatureEdges == 2 ? EVertexKind::Feature : EVertexKind::Locked;
}

bool KeepsOrientation(const FSimplifyWorkMesh& Work, int32_t T, int32_t Corner, const FVector3d& NewPosition, double MinNormalDot)
{
    const FIndex3i& Tri = Work.Triangles[size_t(T)];
    FVector3d P[3] = {Work.Positions[size_t(Tri.A)], Work.Positions[size_t(Tri.B)], Work.Positions[size_t(Tri.C)]};
    const FVector3d Before = (P[2] - P[0]) ^ (P[1] - P[0]);
    P[Corner] = NewPosition;
    const FVector3d After = (P[2] - P[0]) ^ (P[1] - P[0]);
    const double LenAfter = After.Length();
    // Relative to the squared edge lengths, so that the test does not depend on the mesh's scale.
    const double Scale = std::max({(P[1] - P[0]).SquaredLength(), (P[2] - P[1]).SquaredLength(), (P[0] - P[2]).SquaredLength()});
    // The cross product's length is twice the area. The negated form also rejects NaN.
    if (!(LenAfter > 1e-12 * Scale)) return false;
    const double LenBefore = Before.Length();
    // A triangle without area has no normal to compare, so a move that gives it area is accepted.
    if (!(LenBefore > 0)) return true;
    // Multiplying by both lengths avoids normalising: with lengths 2 and 3 and MinNormalDot 0.2,
    // the dot product must reach 1.2.
    return (Before | After) >= MinNormalDot * LenBefore * LenAfter;
}
} // namespace UE::Geometry
