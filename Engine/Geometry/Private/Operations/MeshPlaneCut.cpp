/*
 * Cuts a mesh by a plane, keeps the part behind the plane normal and closes the openings left in
 * the plane. Cut measures a signed distance per vertex, splits the edges whose ends lie on
 * opposite sides, then removes the triangles that reach in front; one distance table serves these
 * steps, and an exact zero in it means on the plane. HoleFill is a separate call on the mesh as it
 * then stands. It sorts border loops into outer loops and holes and passes each region to
 * AppendFill, which triangulates it and has the new triangles' attributes set.
 */
#include "Operations/MeshPlaneCut.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshOverlay.h"
#include "Math/Frame3.h"
#include "MeshBoundaryLoops.h"
#include "Polygon/Polygon2.h"
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
constexpr int32_t CancelCheckInterval = 4096;

// A border loop in plane coordinates, with its place in the nesting of loops.
struct FPlanarLoop
{
    // Points into CutLoops, so that vector must not grow while these records are in use.
    const FEdgeLoop* Loop = nullptr;
    std::vector<FVector2d> Points;
    double Area = 0.0;
    // Number of other loops around this one: even for an outer loop, odd for a hole.
    int32_t Depth = 0;
    int32_t Parent = -1;
};

// Loops are taken not to cross, so the first point of a loop stands for all of it. A ring with a
// small island in its opening gives the depths 0, 1 and 2: the island is an outer loop again and
// gets its own fill. Parents need the final depths, hence the second pass.
void ComputeNesting(std::vector<FPlanarLoop>& Loops)
{
    const int32_t Count = int32_t(Loops.size());
    for (int32_t I = 0; I < Count; ++I)
    {
        for (int32_t J = 0; J < Count; ++J)
        {
            if (I != J && IsPointInsidePolygon(Loops[size_t(J)].Points, Loops[size_t(I)].Points[0]))
                ++Loops[size_t(I)].Depth;
        }
    }
    for (int32_t I = 0; I < Count; ++I)
    {
        FPlanarLoop& Hole = Loops[size_t(I)];
        if (Hole.Depth % 2 == 0)
            continue;
        for (int32_t J = 0; J < Count; ++J)
        {
            const FPlanarLoop& Around = Loops[size_t(J)];
            if (Around.Depth != Hole.Depth - 1 || !IsPointInsidePolygon(Around.Points, Hole.Points[0]))
                continue;
            // Where several loops one level up contain the point, the smallest is the closest
            // around the hole.
            if (Hole.Parent < 0 || Around.Area < Loops[size_t(Hole.Parent)].Area)
                Hole.Parent = J;
        }
    }
}

// The fill runs each border edge the other way round from the triangle that owns it, so the
// loop's vertices are handed to the triangulation in reverse.
void AppendReversed(const FPlanarLoop& Loop, std::vector<FVector2d>& PointsOut, std::vector<int32_t>& VertexIDsOut)
{
    const std::vector<int32_t>& Vertices = Loop.Loop->Vertices;
    for (size_t K = Vertices.size(); K-- > 0;)
    {
        PointsOut.push_back(Loop.Points[K]);
        VertexIDsOut.push_back(Vertices[K]);
    }
}
// Overlay elements belong to one vertex each, so the fill gets its own element per vertex (shared
// by the fill's triangles, which keeps the fill free of seams).
template <typename OverlayType, typename ValueFunc>
void SetPerVertexElements(OverlayType& Overlay, const std::vector<int32_t>& Triangles, ValueFunc&& ValueOf)
{
    const FDynamicMesh3& Mesh = *Overlay.GetParentMesh();
    std::unordered_map<int32_t, int32_t> ElementOfVertex;
    const auto ElementFor = [&](int32_t VertexID) {
        auto [Found, bNew] = ElementOfVertex.try_emplace(VertexID, -1);
        if (bNew)
            Found->second = Overlay.AppendElement(ValueOf(VertexID));
        return Found->second;
    };
    for (int32_t TriangleID : Triangles)
    {
        const FIndex3i T = Mesh.GetTriangle(TriangleID);
        Overlay.SetTriangle(TriangleID, FIndex3i(ElementFor(T.A), ElementFor(T.B), ElementFor(T.C)));
    }
}
} // namespace

FMeshPlaneCut::FMeshPlaneCut(FDynamicMesh3* InMesh, const FVector3d& PlaneOrigin, const FVector3d& PlaneNormal)
    : Mesh(InMesh), Origin(PlaneOrigin)
{
    // Divided by its own length: a short normal of a small model is as good as a unit one.
    const double Length = PlaneNormal.Size();
    // A zero, infinite or NaN length gives the zero normal, which Cut and HoleFill test for and
    // refuse.
    Normal = Length > 0.0 && std::isfinite(Length) ? PlaneNormal / Length : FVector3d(0, 0, 0);
}

// A positive PlaneTolerance is used as given. Otherwise the tolerance follows the largest
// coordinate or size involved, since rounding errors grow with it: a box reaching to 200 and a
// plane origin at 500 give 1e-9 * 500 = 5e-7.
double FMeshPlaneCut::EffectiveTolerance() const
{
    if (PlaneTolerance > 0.0 || !Mesh)
        return PlaneTolerance;
    const FAxisAlignedBox3d Box = Mesh->GetBounds(true);
    if (Box.IsEmpty())
        return 0.0;
    return 1e-9 * std::max({Box.MaxDim(), Box.Min.GetAbsMax(), Box.Max.GetAbsMax(), Origin.GetAbsMax()});
}

// The table is indexed by vertex id, with zeros at unused ids. Distances within the tolerance
// become exactly 0.0, and the later steps of the cut compare with 0.0 only, so they cannot
// disagree about a vertex.
void FMeshPlaneCut::ComputeVertexDistances(std::vector<double>& DistancesOut) const
{
    DistancesOut.assign(size_t(Mesh->MaxVertexID()), 0.0);
    const double Tolerance = EffectiveTolerance();
    ParallelFor("PlaneCutDistances", Mesh->MaxVertexID(), 4096, [&](int32 VertexID) {
        if (!Mesh->IsVertex(VertexID))
            return;
        const double Distance = SignedDistance(Mesh->GetVertexRef(VertexID));
        DistancesOut[size_t(VertexID)] = std::abs(Distance) <= Tolerance ? 0.0 : Distance;
    });
}

// Crossings are collected before the first split, and that list is complete: a split adds a vertex
// at distance 0, and no edge ending there can have a negative product. On cancellation the splits
// made so far remain in the mesh.
bool FMeshPlaneCut::SplitCrossingEdges(std::vector<double>& Distances)
{
    std::vector<uint8_t> Crossing(size_t(Mesh->MaxEdgeID()), 0);
    ParallelFor("PlaneCutCrossings", Mesh->MaxEdgeID(), 4096, [&](int32 EdgeID) {
        if (!Mesh->IsEdge(EdgeID))
            return;
        const FIndex2i V = Mesh->GetEdgeV(EdgeID);
        Crossing[size_t(EdgeID)] = Distances[size_t(V.A)] * Distances[size_t(V.B)] < 0.0 ? 1 : 0;
    });
    int32_t SinceCheck = 0;
    for (size_t EdgeID = 0; EdgeID < Crossing.size(); ++EdgeID)
    {
        if (!Crossing[EdgeID])
            continue;
        if (++SinceCheck == CancelCheckInterval)
        {
            SinceCheck = 0;
            if (IsCancelled())
                return false;
        }
        const FIndex2i V = Mesh->GetEdgeV(int32_t(EdgeID));
        const double DA = Distances[size_t(V.A)], DB = Distances[size_t(V.B)];
        FEdgeSplitInfo SplitInfo;
        // The fraction runs from A to B: distances 3 and -1 give 3 / (3 + 1) = 0.75, where the
        // distance falls to zero. An edge that refuses the split is left as it is.
        if (Mesh->SplitEdge(int32_t(EdgeID), SplitInfo, DA / (DA - DB)) != EMeshResult::Ok)
            continue;
        // Freed ids may be reused, so the new vertex can land inside the table as well as past it.
        if (size_t(SplitInfo.NewVertex) >= Distances.size())
            Distances.resize(size_t(SplitInfo.NewVertex) + 1, 0.0);
        // Set rather than measured, so rounding of the new position cannot put the vertex on
        // either side.
        Distances[size_t(SplitInfo.NewVertex)] = 0.0;
    }
    return true;
}

void FMeshPlaneCut::RemoveDiscardedTriangles(const std::vector<double>& Distances)
{
    std::vector<uint8_t> Discard(size_t(Mesh->MaxTriangleID()), 0);
    ParallelFor("PlaneCutClassify", Mesh->MaxTriangleID(), 4096, [&](int32 TriangleID) {
        if (!Mesh->IsTriangle(TriangleID))
            return;
        const FIndex3i T = Mesh->GetTriangleRef(TriangleID);
        const double DA = Distances[size_t(T.A)], DB = Distances[size_t(T.B)], DC = Distances[size_t(T.C)];
        const double Highest = std::max(DA, std::max(DB, DC));
        const bool bInPlane = DA == 0.0 && DB == 0.0 && DC == 0.0;
        // One vertex in front is enough, as split triangles no longer straddle the plane. A
        // triangle lying in the plane has no side, so its facing decides: one that looks against
        // Normal goes, one that looks along it stays and already caps the kept part.
        Discard[size_t(TriangleID)] = Highest > 0.0 || (bInPlane && Mesh->GetTriNormal(TriangleID).Dot(Normal) < 0.0);
    });
    for (size_t TriangleID = 0; TriangleID < Discard.size(); ++TriangleID)
    {
        if (Discard[TriangleID])
            Mesh->RemoveTriangle(int32_t(TriangleID), true, false);
    }
}

// The last poll comes before the removal, which then runs to its end, so a cancelled cut can leave
// extra vertices behind but no missing triangles.
bool FMeshPlaneCut::Cut()
{
    if (!Mesh || Normal.SizeSquared() == 0.0)
        return false;
    std::vector<double> Distances;
    ComputeVertexDistances(Distances);
    if (IsCancelled() || !SplitCrossingEdges(Distances) || IsCancelled())
        return false;
    RemoveDiscardedTriangles(Distances);
    return true;
}

// Takes every border loop in the plane, also one that was there before the cut. A failed fill
// makes the result false, but the others are still tried.
bool FMeshPlaneCut::HoleFill(int32_t FillGroupID, double UVScale)
{
    CutLoops.clear();
    FillTriangles.clear();
    if (!Mesh || Normal.SizeSquared() == 0.0)
        return false;
    FMeshBoundaryLoops Boundary(Mesh, true);
    // Wider than the cut's own tolerance: split vertices were placed by interpolation, and the
    // automatic tolerance can have shrunk with the bounds since the cut.
    const double OnPlane = EffectiveTolerance() * 10.0;
    std::vector<const FEdgeLoop*> PartlyInPlane;
    for (const FEdgeLoop& Loop : Boundary.Loops)
    {
        const auto InPlaneCount = std::count_if(Loop.Vertices.begin(), Loop.Vertices.end(), [&](int32_t VertexID) {
            return std::abs(SignedDistance(Mesh->GetVertexRef(VertexID))) <= OnPlane;
        });
        // Of a loop with 8 vertices, all 8 in the plane make a cut loop, 5 make it a candidate for
        // spans, and 2 leave it open.
        if (InPlaneCount == Loop.GetVertexCount() && Loop.GetVertexCount() >= 3)
            CutLoops.push_back(Loop);
        else if (InPlaneCount >= 3)
            PartlyInPlane.push_back(&Loop);
    }

    const FFrame3d Frame(Origin, Normal);
    std::vector<FPlanarLoop> Planar(CutLoops.size());
    for (size_t I = 0; I < CutLoops.size(); ++I)
    {
        Planar[I].Loop = &CutLoops[I];
        for (int32_t VertexID : CutLoops[I].Vertices)
            Planar[I].Points.push_back(Frame.ToPlaneUV(Mesh->GetVertexRef(VertexID)));
        Planar[I].Area = std::abs(SignedDoubleArea(Planar[I].Points));
    }
    ComputeNesting(Planar);

    if (FillGroupID < 0 && Mesh->HasTriangleGroups())
        FillGroupID = Mesh->AllocateTriangleGroup();
    bool bAllFilled = true;
    for (size_t I = 0; I < Planar.size(); ++I)
    {
        if (!bFillLoops || Planar[I].Depth % 2 != 0)
            continue;
        std::vector<FVector2d> Outer;
        std::vector<int32_t> VertexIDs;
        AppendReversed(Planar[I], Outer, VertexIDs);
        std::vector<std::vector<FVector2d>> Holes;
        for (const FPlanarLoop& Hole : Planar)
        {
            if (Hole.Parent == int32_t(I))
            {
                Holes.emplace_back();
                // VertexIDs runs on across the outer loop and its holes in the order in which
                // AppendFill joins the points, so one index serves both lists.
                AppendReversed(Hole, Holes.back(), VertexIDs);
            }
        }
        // A border edge has a single triangle, held in A; it is read before the fill adds the
        // second.
        const int32_t Adjacent = Mesh->GetEdgeT(Planar[I].Loop->Edges[0]).A;
        // The call stands first so that an earlier failure does not short-circuit it.
        bAllFilled = AppendFill(Outer, Holes, VertexIDs, FillGroupID, Adjacent, UVScale) && bAllFilled;
    }
    if (bFillSpans)
    {
        for (const FEdgeLoop* Loop : PartlyInPlane)
            bAllFilled = FillSpansOfLoop(*Loop, OnPlane, FillGroupID, UVScale) && bAllFilled;
    }
    return bAllFilled;
}

// Closes each run of in-plane vertices with a straight edge from its last vertex back to its
// first. With 6 vertices of which 1, 2, 3 and 5 lie in the plane, the walk starts at 0, fills
// 1-2-3 and passes over the single 5.
bool FMeshPlaneCut::FillSpansOfLoop(const FEdgeLoop& Loop, double OnPlane, int32_t FillGroupID, double UVScale)
{
    const int32_t Count = Loop.GetVertexCount();
    const auto InPlane = [&](int32_t Index) {
        return std::abs(SignedDistance(Mesh->GetVertexRef(Loop.Vertices[size_t(Index % Count)]))) <= OnPlane;
    };
    // HoleFill sends only loops with an off-plane vertex, so this stops before Count. Starting
    // there keeps a run that wraps past index 0 in one piece.
    int32_t Start = 0;
    while (Start < Count && InPlane(Start))
        ++Start;
    const FFrame3d Frame(Origin, Normal);
    bool bAllFilled = true;
    // Walk once round from an off-plane vertex, collecting each run of in-plane vertices.
    for (int32_t Step = 1; Step <= Count;)
    {
        std::vector<int32_t> Run;
        while (Step <= Count && InPlane(Start + Step))
            Run.push_back(Loop.Vertices[size_t((Start + Step++) % Count)]);
        ++Step;
        if (Run.size() < 3)
            continue;
        const int32_t Adjacent = Mesh->GetEdgeT(Mesh->FindEdge(Run[0], Run[1])).A;
        std::reverse(Run.begin(), Run.end());
        std::vector<FVector2d> Outer;
        for (int32_t VertexID : Run)
            Outer.push_back(Frame.ToPlaneUV(Mesh->GetVertexRef(VertexID)));
        bAllFilled = AppendFill(Outer, {}, Run, FillGroupID, Adjacent, UVScale) && bAllFilled;
    }
    return bAllFilled;
}

bool FMeshPlaneCut::AppendFill(const std::vector<FVector2d>& Outer, const std::vector<std::vector<FVector2d>>& Holes,
                               const std::vector<int32_t>& VertexIDs, int32_t FillGroupID, int32_t AdjacentTriangle,
                               double UVScale)
{
    // Fills are triangulated one after another, possibly on several threads at once.
    thread_local FPolygonWithHolesTriangulator Triangulator;
    std::vector<FVector2d> Points(Outer);
    // Holds the first point of each loop and the end of the last: an outer loop of 4 and a hole of
    // 3 give {0, 4, 7}.
    std::vector<int32_t> LoopStarts = {0, int32_t(Points.size())};
    for (const std::vector<FVector2d>& Hole : Holes)
    {
        Points.insert(Points.end(), Hole.begin(), Hole.end());
        LoopStarts.push_back(int32_t(Points.size()));
    }
    double Extent = 0.0;
    // Measured from the first point, so a small opening far from the plane origin still gets a
    // small epsilon.
    for (const FVector2d& Point : Points)
        Extent = std::max({Extent, std::abs(Point.X - Points[0].X), std::abs(Point.Y - Points[0].Y)});
    // Corners straight up to rounding are no ears: cutting them would leave slivers.
    const double AreaEpsilon = 1e-12 * Extent * Extent;
    std::vector<FIndex3i> Triangles;
    bool bAllFilled = !Points.empty() && Triangulator.Triangulate(Points, LoopStarts, 0, AreaEpsilon, Triangles);
    std::vector<int32_t> Added;
    for (const FIndex3i& T : Triangles)
    {
        const int32_t NewID = Mesh->AppendTriangle(VertexIDs[size_t(T.A)], VertexIDs[size_t(T.B)], VertexIDs[size_t(T.C)],
                                                   std::max(FillGroupID, 0));
        if (NewID >= 0)
            Added.push_back(NewID);
        else
            bAllFilled = false;
    }
    if (!bAllFilled)
    {
        // A fill that could not be completed (loops touching at a vertex, say) would leave a ragged
        // patch: the opening stays as the cut left it and the caller learns of it.
        for (int32_t TriangleID : Added)
            Mesh->RemoveTriangle(TriangleID, false, false);
        // FillTriangles is untouched on this path, so it lists finished fills only.
        return false;
    }
    SetFillAttributes(Added, AdjacentTriangle, UVScale);
    FillTriangles.insert(FillTriangles.end(), Added.begin(), Added.end());
    return bAllFilled;
}

void FMeshPlaneCut::SetFillAttributes(const std::vector<int32_t>& Triangles, int32_t AdjacentTriangle, double UVScale)
{
    FDynamicMeshAttributeSet* Attributes = Mesh->Attributes();
    if (!Attributes || Triangles.empty())
        return;
    const FFrame3d Frame(Origin, Normal);
    const FVector3f FaceNormal(Mesh->GetTriNormal(Triangles[0]));
    // Layer 0 takes the normal; layers 1 and 2 take the frame axes along which the UVs are
    // measured.
    const FVector3f LayerValues[3] = {FaceNormal, FVector3f(Frame.X()), FVector3f(Frame.Y())};
    for (int32_t Layer = 0; Layer < Attributes->NumNormalLayers(); ++Layer)
    {
        SetPerVertexElements(*Attributes->GetNormalLayer(Layer), Triangles,
                             [&](int32_t) { return LayerValues[Layer]; });
    }
    for (int32_t Layer = 0; Layer < Attributes->NumUVLayers(); ++Layer)
    {
        SetPerVertexElements(*Attributes->GetUVLayer(Layer), Triangles, [&](int32_t VertexID) {
            // A point at (50, 20) in the plane with a UVScale of 0.01 gets the UV (0.5, 0.2).
            return FVector2f(Frame.ToPlaneUV(Mesh->GetVertexRef(VertexID)) * UVScale);
        });
    }
    if (FDynamicMeshColorOverlay* Colors = Attributes->PrimaryColors())
        SetPerVertexElements(*Colors, Triangles, [](int32_t) { return FVector4f(1, 1, 1, 1); });
    if (FDynamicMeshMaterialAttribute* Materials = Attributes->GetMaterialID())
    {
        const int32_t Material = Mesh->IsTriangle(AdjacentTriangle) ? Materials->GetValue(AdjacentTriangle) : 0;
        for (int32_t TriangleID : Triangles)
            Materials->SetValue(TriangleID, Material);
    }
}

} // namespace UE::Geometry
