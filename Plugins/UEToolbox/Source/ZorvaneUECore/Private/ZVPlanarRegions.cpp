/*
 * Groups connected, nearly coplanar triangles into regions and edits a mesh through such regions.
 * A flood fill hands each region to a callback; coincident-face removal collects them, measures
 * area, centroid and normal, pairs opposite ones through a sorted cell list, and deletes both
 * halves once all pairs are chosen. UV projection takes its regions from the engine's polygroup
 * generator instead and gives each its own flat chart. Triangle IDs a caller holds are stale after
 * a removal, because the mesh is then compacted.
 */
#include "ZVPlanarRegions.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/Frame3.h"
#include "Polygroups/PolygroupsGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace UE::Geometry;

namespace
{
// Limits centroid distance and area difference, and is also the cell width. Cells narrower than
// the distance limit would let matches fall outside the neighbouring cells.
constexpr double PairTolerance = 0.001;
// Only faces turned against each other hide one another; a same-facing duplicate is not a hidden wall,
// and removing it with its twin would leave edges that cannot be welded.
constexpr double OppositeNormalDot = -0.99;

// Built as FComponentInfo{Triangles}, so Triangles must stay the first member; the rest stay zero
// until the measuring pass.
struct FComponentInfo
{
    std::vector<int32_t> Triangles;
    double Area = 0;
    FVector3d Centroid = FVector3d::Zero();
    // Area-weighted unit normal, or zero when the sum vanishes; a zero normal has dot 0 with
    // everything and so never pairs.
    FVector3d Normal = FVector3d::Zero();
};

// Centroids sorted by cells of the pair tolerance: a match lies in one of the 27 cells around.
struct FCellKey
{
    int64_t X, Y, Z;
    auto operator<=>(const FCellKey&) const = default;
};
FCellKey CellOf(const FVector3d& P)
{
    // Floor keeps cells equally wide across zero: -0.0004 falls in cell -1, 0.0004 in cell 0. The
    // clamp keeps the cast within int64_t and leaves room for the neighbour offsets of one.
    const auto Cell = [](double V) { return int64_t(std::floor(std::clamp(V / PairTolerance, -4.0e18, 4.0e18))); };
    return {Cell(P.X), Cell(P.Y), Cell(P.Z)};
}
using FCellEntry = std::pair<FCellKey, int32_t>;

// An outline segment as two quantised end points, lower first, so that the outlines of two coincident
// faces compare equal exactly when their edges meet end to end.
using FRimSegment = std::array<int64_t, 6>;

// Rounds to steps of 0.00001 units, so 1.234567 becomes 123457; outlines are then compared as
// integers, with no further tolerance.
std::array<int64_t, 3> Quantise(const FVector3d& P)
{
    const auto Q = [](double V) { return int64_t(std::llround(std::clamp(V * 1e5, -4.0e18, 4.0e18))); };
    return {Q(P.X), Q(P.Y), Q(P.Z)};
}

// The edges that would be left open by removing component C together with Partner.
void CollectRim(const FDynamicMesh3& Mesh, const std::vector<int32_t>& ComponentOf, const FComponentInfo& Info, int32_t C, int32_t Partner,
                std::vector<FRimSegment>& RimOut)
{
    RimOut.clear();
    for (int32_t T : Info.Triangles)
    {
        const FIndex3i Edges = Mesh.GetTriEdges(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FIndex2i EdgeTris = Mesh.GetEdgeT(Edges[J]);
            const int32_t N = EdgeTris.A == T ? EdgeTris.B : EdgeTris.A;
            // Skips edges that are already open, inside this component, or shared with the partner
            // that goes too. What remains borders a triangle that will survive.
            if (N < 0 || ComponentOf[size_t(N)] == C || ComponentOf[size_t(N)] == Partner) continue;
            const FIndex2i V = Mesh.GetEdgeV(Edges[J]);
            std::array<int64_t, 3> A = Quantise(Mesh.GetVertex(V.A)), B = Quantise(Mesh.GetVertex(V.B));
            // The two faces may store an edge in opposite directions; ordering the ends makes both
            // give the same segment.
            if (B < A) std::swap(A, B);
            RimOut.push_back({A[0], A[1], A[2], B[0], B[1], B[2]});
        }
    }
    // Sorting removes the influence of triangle order, so a plain vector comparison tests for the
    // same segments, repeats included.
    std::sort(RimOut.begin(), RimOut.end());
}
} // namespace

// Each live triangle is reported in exactly one component. Normals are compared between
// neighbours, not with the seed, so a strip bending 1.5 degrees per triangle stays whole under a 2
// degree limit. The vector given to Component is reused for the next region and must be copied to
// be kept, and the callbacks must not change the topology being walked.
void FindPlanarComponents(const FDynamicMesh3& Mesh, double AngleDeg, TFunctionRef<bool(int32_t, int32_t, int32_t)> CanCross,
                          TFunctionRef<void(const std::vector<int32_t>&)> Component)
{
    const int32_t MaxTID = Mesh.MaxTriangleID();
    std::vector<FVector3d> Normals(size_t(MaxTID), FVector3d::Zero());
    ParallelFor("FindPlanarComponents", MaxTID, 1024, [&](int32_t T) {
        if (Mesh.IsTriangle(T)) Normals[size_t(T)] = Mesh.GetTriNormal(T);
    });
    const double CosAngle = std::cos(AngleDeg * UE_DOUBLE_PI / 180.0);
    std::vector<uint8_t> Visited(size_t(MaxTID), 0);
    std::vector<int32_t> Stack, Members;
    for (int32_t Seed : Mesh.TriangleIndicesItr())
    {
        if (Visited[size_t(Seed)]) continue;
        Visited[size_t(Seed)] = 1;
        Members.assign(1, Seed);
        Stack.assign(1, Seed);
        while (!Stack.empty())
        {
            const int32_t T = Stack.back();
            Stack.pop_back();
            const FIndex3i Edges = Mesh.GetTriEdges(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                const FIndex2i EdgeTris = Mesh.GetEdgeT(Edges[J]);
                const int32_t N = EdgeTris.A == T ? EdgeTris.B : EdgeTris.A;
                // A larger dot product means a smaller angle: 2 degrees gives a limit of about
                // 0.99939. A degenerate triangle with a zero normal yields 0 and stays alone at
                // that limit.
                if (N < 0 || Visited[size_t(N)] || Normals[size_t(T)].Dot(Normals[size_t(N)]) <= CosAngle) continue;
                if (!CanCross(T, N, Edges[J])) continue;
                // Marked when pushed rather than when popped, so a triangle reachable over two
                // edges is listed once.
                Visited[size_t(N)] = 1;
                Members.push_back(N);
                Stack.push_back(N);
            }
        }
        Component(Members);
    }
}

// Removes both halves of each pair and returns the number of triangles deleted. Regions are
// compared as wholes, so two opposite squares split along different diagonals can still match.
int32_t RemoveCoincidentFacePairs(FDynamicMesh3& Mesh)
{
    std::vector<FComponentInfo> Components;
    FindPlanarComponents(
        Mesh, 2.0, [](int32_t, int32_t, int32_t) { return true; },
        [&](const std::vector<int32_t>& Triangles) { Components.push_back(FComponentInfo{Triangles}); });
    ParallelFor("RemoveCoincidentFacePairs", int32_t(Components.size()), 64, [&](int32_t C) {
        FComponentInfo& Info = Components[size_t(C)];
        FVector3d Weighted = FVector3d::Zero(), NormalSum = FVector3d::Zero();
        for (int32_t T : Info.Triangles)
        {
            const double Area = Mesh.GetTriArea(T);
            Info.Area += Area;
            Weighted += Mesh.GetTriCentroid(T) * Area;
            NormalSum += Mesh.GetTriNormal(T) * Area;
        }
        // With no area the weighted sum is zero as well, so the centroid becomes the origin
        // without a division by zero.
        Info.Centroid = Info.Area > 0 ? Weighted / Info.Area : Weighted;
        Info.Normal = NormalSum.GetSafeNormal();
    });

    std::vector<FCellEntry> Cells(Components.size());
    for (size_t C = 0; C < Components.size(); ++C) Cells[C] = FCellEntry(CellOf(Components[C].Centroid), int32_t(C));
    std::sort(Cells.begin(), Cells.end());

    // Candidates in parallel (almost every component has none), then the pairing walk in order.
    std::vector<std::vector<int32_t>> Matches(Components.size());
    ParallelFor("RemoveCoincidentFacePairs", int32_t(Components.size()), 256, [&](int32_t I) {
        const FComponentInfo& A = Components[size_t(I)];
        const FCellKey Key = CellOf(A.Centroid);
        for (int64_t DX = -1; DX <= 1; ++DX)
            for (int64_t DY = -1; DY <= 1; ++DY)
            {
                // Z is compared last, so the three Z cells of one X, Y column form a single sorted
                // range and nine scans cover all 27 cells. Centroids at Z 0.9998 and 1.0005 lie in
                // cells 999 and 1000 and still meet.
                const FCellKey Low{Key.X + DX, Key.Y + DY, Key.Z - 1}, High{Key.X + DX, Key.Y + DY, Key.Z + 1};
                // INT32_MIN sorts before every component index, so the scan starts at the first
                // entry of the lowest cell.
                for (auto It = std::lower_bound(Cells.begin(), Cells.end(), FCellEntry(Low, INT32_MIN)); It != Cells.end() && It->first <= High; ++It)
                {
                    const FComponentInfo& B = Components[size_t(It->second)];
                    // Requiring the higher index records a pair once, under its lower member, and
                    // keeps a component from matching itself.
                    if (It->second > I && (B.Centroid - A.Centroid).Size() < PairTolerance && std::abs(B.Area - A.Area) < PairTolerance &&
                        A.Normal.Dot(B.Normal) < OppositeNormalDot)
                    {
                        Matches[size_t(I)].push_back(It->second);
                    }
                }
            }
        // The scan finds candidates in cell order; sorting makes the walk below try the lowest
        // index first.
        std::sort(Matches[size_t(I)].begin(), Matches[size_t(I)].end());
    });
    std::vector<int32_t> ComponentOf(size_t(Mesh.MaxTriangleID()), -1);
    for (size_t C = 0; C < Components.size(); ++C)
    {
        for (int32_t T : Components[C].Triangles) ComponentOf[size_t(T)] = int32_t(C);
    }
    // A pair whose two outlines differ (a T-junction along one of them) would leave a gap that no weld
    // closes, so such a pair stays.
    std::vector<FRimSegment> RimA, RimB;
    // Refills the shared buffers, so it must not run in parallel. Two free-standing sheets both
    // have empty rims and therefore match.
    const auto OutlinesMatch = [&](int32_t A, int32_t B) {
        CollectRim(Mesh, ComponentOf, Components[size_t(A)], A, B, RimA);
        CollectRim(Mesh, ComponentOf, Components[size_t(B)], B, A, RimB);
        return RimA == RimB;
    };
    std::vector<uint8_t> Marked(Components.size(), 0);
    for (size_t I = 0; I < Components.size(); ++I)
    {
        if (Marked[I]) continue;
        // Takes the first free candidate whose outline fits, so a component joins at most one
        // pair. If 0 matches 2 and 5 and takes 2, then 5 stays unless another component pairs with
        // it.
        for (int32_t K : Matches[I])
        {
            if (Marked[size_t(K)] || !OutlinesMatch(int32_t(I), K)) continue;
            Marked[I] = Marked[size_t(K)] = 1;
            break;
        }
    }

    int32_t Removed = 0;
    // Deletion waits until all pairs are chosen, since the outline test reads neighbours from the
    // intact mesh.
    for (size_t C = 0; C < Components.size(); ++C)
    {
        if (!Marked[C]) continue;
        for (int32_t T : Components[C].Triangles)
        {
            // The flags drop vertices left without triangles and allow removals that leave a
            // non-manifold vertex.
            if (Mesh.RemoveTriangle(T, true, false) == EMeshResult::Ok) ++Removed;
        }
    }
    if (Removed > 0) Mesh.CompactInPlace();
    return Removed;
}

// Replaces the primary UV layer with coordinates in mesh units, centred on each region's bounding
// box. An upward-facing 200 by 100 rectangle aligned with X and Y gets U from -100 to 100 and V
// from -50 to 50; charts of different regions overlap, as nothing packs them.
void ProjectPlanarRegionUVs(FDynamicMesh3& Mesh)
{
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    if (Attributes.NumUVLayers() == 0) Attributes.SetNumUVLayers(1);
    FDynamicMeshUVOverlay& UVs = *Attributes.PrimaryUV();
    UVs.ClearElements();

    FPolygroupsGenerator Generator(&Mesh);
    // The tolerance is one minus the cosine, about 0.00061 for 2 degrees. UV seams are ignored,
    // while normal seams still split regions.
    Generator.FindPolygroupsFromFaceNormals(1.0 - std::cos(2.0 * UE_DOUBLE_PI / 180.0), false, true);

    // Element of each vertex in the region being projected; regions never share elements.
    std::vector<int32_t> VertexElement(size_t(Mesh.MaxVertexID()), -1);
    std::vector<int32_t> RegionVertices;
    for (const std::vector<int32_t>& Region : Generator.FoundPolygroups)
    {
        FVector3d NormalSum = FVector3d::Zero();
        FAxisAlignedBox3d Box = FAxisAlignedBox3d::Empty();
        for (int32_t T : Region)
        {
            NormalSum += Mesh.GetTriNormal(T);
            const FIndex3i Tri = Mesh.GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J) Box.Contain(Mesh.GetVertex(Tri[J]));
        }
        const FVector3d Normal = NormalSum.SquaredLength() > 1e-8 ? NormalSum.GetSafeNormal() : NormalSum;
        // Turns the frame's Z axis onto the region normal, so local X and Y lie in the plane and
        // the dropped Z is the height above it.
        const FFrame3d Frame(Box.Center(), FQuat::FindBetweenVectors(FVector3d(0, 0, 1), Normal));
        RegionVertices.clear();
        for (int32_t T : Region)
        {
            const FIndex3i Tri = Mesh.GetTriangle(T);
            FIndex3i Elements;
            for (int32_t J = 0; J < 3; ++J)
            {
                int32_t& Element = VertexElement[size_t(Tri[J])];
                // The first corner at a vertex creates the element and later ones reuse it, so a
                // two-triangle quad gets four elements, not six.
                if (Element < 0)
                {
                    const FVector3d Local = Frame.ToFramePoint(Mesh.GetVertex(Tri[J]));
                    Element = UVs.AppendElement(FVector2f(float(Local.X), float(Local.Y)));
                    RegionVertices.push_back(Tri[J]);
                }
                Elements[J] = Element;
            }
            UVs.SetTriangle(T, Elements);
        }
        // Resets only the entries this region used, so a neighbour sharing a border vertex makes
        // its own element there.
        for (int32_t V : RegionVertices) VertexElement[size_t(V)] = -1;
    }
}
