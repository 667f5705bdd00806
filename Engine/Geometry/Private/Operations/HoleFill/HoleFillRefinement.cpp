// Refinement of a fill region and vertex rings around it (see HoleFillRefinement.h).
#include "HoleFillRefinement.h"

#include "Operations/Smoothing/MeshSmoothing.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// Splits the long inner edges of a triangle patch, then flips edges towards Delaunay and smooths
// the added vertices, pass after pass until no edge is too long or a limit is reached. A byte mask
// indexed by triangle id accompanies the region list; splits update both, and the inner edges are
// gathered again before each round of splits or flips, because splits create new ones. Separately,
// CollectVertexRings walks outwards from seed vertices and numbers what it reaches by ring.
double AngleAt(const FVector3d& O, const FVector3d& P, const FVector3d& Q)
{
    FVector3d A = P - O, B = Q - O;
    // A side of no length gives angle 0, so a collapsed corner does not push the sum towards a
    // flip.
    if (!A.Normalize(1e-300) || !B.Normalize(1e-300)) return 0.0;
    // Rounding can take the dot product just past 1, where acos would return NaN.
    return std::acos(std::clamp(A | B, -1.0, 1.0));
}

// A missing neighbour (-1) and ids past the end of the mask both count as outside.
bool IsInRegion(const std::vector<uint8_t>& InRegion, int32_t T) { return T >= 0 && size_t(T) < InRegion.size() && InRegion[size_t(T)] != 0; }

void MarkRegion(std::vector<uint8_t>& InRegion, int32_t T)
{
    // Grows by half as much again to avoid a resize per split: with size 100 and T = 100 the new
    // size is 151.
    if (size_t(T) >= InRegion.size()) InRegion.resize(size_t(T) + 1 + InRegion.size() / 2, 0);
    InRegion[size_t(T)] = 1;
}

// The edges with both triangles in the region, in ascending id order (marked, then read off in
// order: cheaper than sorting the repeats away).
void CollectInnerEdges(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, const std::vector<uint8_t>& InRegion, std::vector<int32_t>& EdgesOut)
{
    EdgesOut.clear();
    std::vector<uint8_t> Inner(size_t(Mesh.MaxEdgeID()), 0);
    // Starts as an empty range, so the loop at the end does not run when no inner edge is found.
    int32_t Lowest = Mesh.MaxEdgeID(), Highest = -1;
    for (const int32_t T : Region)
    {
        const FIndex3i Edges = Mesh.GetTriEdges(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FIndex2i EdgeT = Mesh.GetEdgeT(Edges[J]);
            // An edge with one side outside the region is its border and is left out, which keeps
            // it from being split or flipped.
            if (!IsInRegion(InRegion, EdgeT.A) || !IsInRegion(InRegion, EdgeT.B)) continue;
            Inner[size_t(Edges[J])] = 1;
            Lowest = std::min(Lowest, Edges[J]);
            Highest = std::max(Highest, Edges[J]);
        }
    }
    for (int32_t E = Lowest; E <= Highest; ++E)
        if (Inner[size_t(E)]) EdgesOut.push_back(E);
}

// Flips an inner edge whose opposite angles add up to more than pi, when the two new triangles face
// the way the old pair did.
bool FlipIfNotDelaunay(FDynamicMesh3& Mesh, int32_t E)
{
    if (!Mesh.IsEdge(E) || Mesh.IsBoundaryEdge(E)) return false;
    const FIndex2i V = Mesh.GetEdgeV(E), O = Mesh.GetEdgeOpposingV(E);
    const FVector3d A = Mesh.GetVertex(V.A), B = Mesh.GetVertex(V.B), C = Mesh.GetVertex(O.A), D = Mesh.GetVertex(O.B);
    // Four corners of a square give exactly pi, where both diagonals are equally good; the small
    // margin keeps such edges from flipping back and forth.
    if (AngleAt(C, A, B) + AngleAt(D, A, B) <= UE_DOUBLE_PI + 1e-6) return false;
    const FIndex2i T = Mesh.GetEdgeT(E);
    // Taken before the flip, as the reference for which way the surface faces.
    const FVector3d Before = Mesh.GetTriNormal(T.A) + Mesh.GetTriNormal(T.B);
    FEdgeFlipInfo Info;
    if (Mesh.FlipEdge(E, Info) != EMeshResult::Ok) return false;
    if ((Mesh.GetTriNormal(T.A) | Before) > 0.0 && (Mesh.GetTriNormal(T.B) | Before) > 0.0) return true;
    Mesh.FlipEdge(E, Info); // back: the flip folded the surface
    return false;
}
} // namespace

bool FFillRefinement::Refine(FDynamicMesh3& Mesh, std::vector<int32_t>& Region, std::vector<int32_t>& NewVertices, FProgressCancel* Progress) const
{
    std::vector<uint8_t> InRegion(size_t(Mesh.MaxTriangleID()), 0);
    for (const int32_t T : Region) MarkRegion(InRegion, T);
    // With a target length of 1 only edges longer than 1.6 are split.
    const double MaxLength = TargetEdgeLength * LongestToTarget;
    std::vector<int32_t> Edges;
    FMeshSmoothingOptions Smoothing;
    Smoothing.Iterations = 2;
    for (int32_t Pass = 0; Pass < MaxPasses; ++Pass)
    {
        if (Progress && Progress->Cancelled()) return false;
        CollectInnerEdges(Mesh, Region, InRegion, Edges);
        std::vector<std::pair<double, int32_t>> Long;
        for (const int32_t E : Edges)
        {
            const FIndex2i V = Mesh.GetEdgeV(E);
            const double Length = (Mesh.GetVertex(V.A) - Mesh.GetVertex(V.B)).Length();
            if (Length > MaxLength) Long.emplace_back(Length, E);
        }
        if (Long.empty() || int32_t(NewVertices.size()) >= MaxNewVertices) break;
        // Longest first, so that the vertex limit is spent where the edges are coarsest.
        std::sort(Long.begin(), Long.end(), [](const auto& L, const auto& R) { return L.first > R.first; });
        for (const auto& [Length, E] : Long)
        {
            // The limit is tested again for every split, since one pass could otherwise go far
            // beyond it.
            if (!Mesh.IsEdge(E) || int32_t(NewVertices.size()) >= MaxNewVertices) continue;
            FEdgeSplitInfo Info;
            if (Mesh.SplitEdge(E, Info) != EMeshResult::Ok) continue;
            NewVertices.push_back(Info.NewVertex);
            // Only the added triangles need marking; those that were split are already in the
            // region.
            for (const int32_t T : {Info.NewTriangles.A, Info.NewTriangles.B})
            {
                if (T < 0) continue;
                MarkRegion(InRegion, T);
                Region.push_back(T);
            }
        }
        CollectInnerEdges(Mesh, Region, InRegion, Edges);
        for (const int32_t E : Edges) FlipIfNotDelaunay(Mesh, E);
        // Only vertices added by splits are handed over, so the region's original vertices are not
        // among those to be smoothed.
        FMeshSmoothing::Smooth(Mesh, NewVertices, Smoothing, Progress);
    }
    // Smoothing came after the last flips and may have upset the angles, so the edges are tested
    // once more.
    CollectInnerEdges(Mesh, Region, InRegion, Edges);
    for (const int32_t E : Edges) FlipIfNotDelaunay(Mesh, E);
    return !(Progress && Progress->Cancelled());
}

void CollectVertexRings(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Seeds, int32_t Width, const std::vector<uint8_t>& BlockedTriangles,
                        std::vector<int32_t>& VerticesOut, std::vector<int32_t>& RingOut)
{
    // Zero also means not yet visited, so every entry must be cleared first.
    RingOut.assign(size_t(Mesh.MaxVertexID()), 0);
    VerticesOut.clear();
    if (Width < 1) return;
    std::vector<int32_t> Front;
    for (const int32_t V : Seeds)
    {
        // A seed listed twice is taken once.
        if (RingOut[size_t(V)] != 0) continue;
        RingOut[size_t(V)] = 1;
        VerticesOut.push_back(V);
        Front.push_back(V);
    }
    // A Width of 1 yields just the seeds; 3 adds rings 2 and 3. The walk ends early once a ring
    // adds nothing.
    for (int32_t Ring = 2; Ring <= Width && !Front.empty(); ++Ring)
    {
        std::vector<int32_t> Next;
        for (const int32_t V : Front)
        {
            Mesh.EnumerateVertexTriangles(V, [&](int32_t T) {
                // Triangles past the end of the mask count as not blocked.
                if (size_t(T) < BlockedTriangles.size() && BlockedTriangles[size_t(T)]) return;
                const FIndex3i Tri = Mesh.GetTriangle(T);
                for (int32_t J = 0; J < 3; ++J)
                {
                    // The first visit decides: rings are finished in order, so a vertex keeps the
                    // lowest number it can be reached with.
                    if (RingOut[size_t(Tri[J])] != 0) continue;
                    RingOut[size_t(Tri[J])] = Ring;
                    VerticesOut.push_back(Tri[J]);
                    Next.push_back(Tri[J]);
                }
            });
        }
        Front = std::move(Next);
    }
}
} // namespace UE::Geometry
