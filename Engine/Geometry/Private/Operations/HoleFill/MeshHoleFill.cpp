// FMeshHoleFill's front door: checks each requested loop, triangulates it by the chosen fill type
// (falling back to simpler ones where a type cannot close the loop), gives the fill its attributes,
// refines and fairs the smooth fill, and swaps the filled copy in (see MeshHoleFill.h).
#include "Operations/HoleFill/MeshHoleFill.h"

#include "HoleFillAttributes.h"
#include "HoleFillRefinement.h"
#include "HoleTriangulation.h"
#include "MeshBoundaryLoops.h"
#include "Operations/Smoothing/MeshSmoothing.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace UE::Geometry
{
namespace
{
FMeshHoleFillResult StatusOnly(EHoleFillStatus Status)
{
    FMeshHoleFillResult Result;
    Result.Status = Status;
    return Result;
}

// Below this corner angle, a triangle's cotangent weights no longer tell the surface's bending (a
// needle's cotangent runs to infinity): the smooth fill then continues the surface's slope only.
constexpr double MinCornerForCurvature = 5.0 * UE_DOUBLE_PI / 180.0;
// Steps faster than this overshoot on irregular rings; the interior smoothing takes as many as it needs.
constexpr double MaxInteriorSmoothingSpeed = 0.5;

bool IsFinite(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

bool AreOptionsValid(const FMeshHoleFillOptions& O)
{
    const FSmoothHoleFillOptions& S = O.Smooth;
    return uint8_t(O.FillType) <= uint8_t(EHoleFillType::Smooth) && S.RemeshingExteriorRegionWidth >= 0 && S.SmoothingExteriorRegionWidth >= 0 &&
           S.SmoothingInteriorRegionWidth >= 0 && std::isfinite(S.InteriorSmoothness) && S.InteriorSmoothness >= 0 &&
           std::isfinite(S.FillDensityScalar) && S.FillDensityScalar > 0;
}

// The loop as a boundary loop of Mesh, wound as the mesh's triangles wind its edges; false when it
// is not (any more) one, or one of its points is not finite.
bool PrepareLoop(const FDynamicMesh3& Mesh, const FEdgeLoop& Requested, FEdgeLoop& LoopOut)
{
    LoopOut = FEdgeLoop();
    if (Requested.Vertices.size() < 3) return false;
    for (const int32_t V : Requested.Vertices)
        if (!Mesh.IsVertex(V) || !IsFinite(Mesh.GetVertex(V))) return false;
    if (!LoopOut.InitializeFromVertices(&Mesh, Requested.Vertices) || !LoopOut.IsBoundaryLoop()) return false;
    if (Mesh.GetOrientedBoundaryEdgeV(LoopOut.Edges[0]) != FIndex2i(LoopOut.Vertices[0], LoopOut.Vertices[1])) LoopOut.Reverse();
    for (int32_t I = 0; I < LoopOut.GetEdgeCount(); ++I)
    {
        const int32_t Next = LoopOut.Vertices[size_t((I + 1) % LoopOut.GetVertexCount())];
        if (Mesh.GetOrientedBoundaryEdgeV(LoopOut.Edges[size_t(I)]) != FIndex2i(LoopOut.Vertices[size_t(I)], Next)) return false;
    }
    return true;
}

// A loop that passes through a vertex more than once (where two holes touch at a corner) splits
// there into loops that pass through each vertex once, each wound as the loop was.
std::vector<std::vector<int32_t>> SplitIntoSimpleLoops(const std::vector<int32_t>& Vertices)
{
    std::vector<std::vector<int32_t>> Loops;
    std::vector<int32_t> Stack;
    for (const int32_t V : Vertices)
    {
        const auto Seen = std::find(Stack.begin(), Stack.end(), V);
        if (Seen != Stack.end())
        {
            std::vector<int32_t> Piece(Seen, Stack.end());
            Stack.erase(Seen + 1, Stack.end());
            if (Piece.size() >= 3) Loops.push_back(std::move(Piece));
            continue;
        }
        Stack.push_back(V);
    }
    if (Stack.size() >= 3) Loops.push_back(std::move(Stack));
    return Loops;
}

bool TriangulateLoop(EHoleFillType Type, const std::vector<FVector3d>& Points, const std::vector<FVector3d>& OutsideNormals, std::vector<FIndex3i>& Triangles)
{
    switch (Type)
    {
    case EHoleFillType::PolygonEarClipping:
        return TriangulateByEarClipping(Points, Triangles) || TriangulateMinimal(Points, OutsideNormals, Triangles);
    case EHoleFillType::Planar:
        return TriangulatePlanarDelaunay(Points, Triangles) || TriangulateMinimal(Points, OutsideNormals, Triangles);
    case EHoleFillType::Smooth:
        // Refinement and fairing reshape the fill: over a hole that opens over its plane, the planar
        // triangulation (far cheaper than the minimal one) starts them as well.
        if (OpensOverItsPlane(Points, OutsideNormals) && TriangulatePlanarDelaunay(Points, Triangles)) return true;
        [[fallthrough]];
    case EHoleFillType::Minimal:
        return TriangulateMinimal(Points, OutsideNormals, Triangles) || TriangulateByEarClipping(Points, Triangles);
    case EHoleFillType::TriangleFan: break;
    }
    return false;
}

void RemoveAppended(FDynamicMesh3& Mesh, std::vector<int32_t>& Triangles, std::vector<int32_t>& Vertices)
{
    for (const int32_t T : Triangles) Mesh.RemoveTriangle(T, false);
    for (const int32_t V : Vertices)
        if (Mesh.IsVertex(V)) Mesh.RemoveVertex(V);
    Triangles.clear();
    Vertices.clear();
}

// Appends the triangles of one fill; on any refusal takes back what it appended and returns false.
bool AppendFill(FDynamicMesh3& Mesh, const FEdgeLoop& Loop, bool bFan, const std::vector<FIndex3i>& Triangles, FHoleFillLoopResult& Out)
{
    const int32_t N = Loop.GetVertexCount();
    const auto Append = [&](int32_t A, int32_t B, int32_t C) {
        const int32_t T = Mesh.AppendTriangle(A, B, C);
        if (T >= 0) Out.NewTriangles.push_back(T);
        return T >= 0;
    };
    bool bOk = true;
    if (bFan)
    {
        FVector3d Centre(0, 0, 0);
        for (int32_t I = 0; I < N; ++I) Centre += Loop.GetVertex(I) / double(N);
        const int32_t C = Mesh.AppendVertex(Centre);
        Out.NewVertices.push_back(C);
        for (int32_t I = 0; I < N && bOk; ++I) bOk = Append(Loop.Vertices[size_t((I + 1) % N)], Loop.Vertices[size_t(I)], C);
    }
    else
    {
        for (const FIndex3i& T : Triangles)
        {
            bOk = Append(Loop.Vertices[size_t(T.A)], Loop.Vertices[size_t(T.B)], Loop.Vertices[size_t(T.C)]);
            if (!bOk) break;
        }
    }
    if (!bOk) RemoveAppended(Mesh, Out.NewTriangles, Out.NewVertices);
    return bOk;
}

// The mean edge length of the surface's triangles along the loop (outside the fill), so that the
// fill's triangles come out the size of their neighbours.
double SurroundingEdgeLength(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const std::vector<uint8_t>& IsFill)
{
    double Sum = 0;
    int32_t Count = 0;
    for (const int32_t E : Loop.Edges)
    {
        const FIndex2i T = Mesh.GetEdgeT(E);
        const int32_t Outside = T.A >= 0 && !IsFill[size_t(T.A)] ? T.A : T.B;
        if (Outside < 0 || IsFill[size_t(Outside)]) continue;
        const FIndex3i Edges = Mesh.GetTriEdges(Outside);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FIndex2i V = Mesh.GetEdgeV(Edges[J]);
            Sum += (Mesh.GetVertex(V.A) - Mesh.GetVertex(V.B)).Length();
            ++Count;
        }
    }
    if (Count > 0) return Sum / double(Count);
    for (int32_t I = 0; I < Loop.GetVertexCount(); ++I) Sum += (Loop.GetVertex(I) - Loop.GetVertex((I + 1) % Loop.GetVertexCount())).Length();
    return Sum / double(Loop.GetVertexCount());
}

// The smallest corner angle (radians) of the surface's triangles at the loop's vertices, outside the
// fill.
double SmallestAngleAround(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const std::vector<uint8_t>& IsFill)
{
    double Smallest = UE_DOUBLE_PI;
    for (const int32_t V : Loop.Vertices)
        Mesh.EnumerateVertexTriangles(V, [&](int32_t T) {
            if (size_t(T) < IsFill.size() && IsFill[size_t(T)]) return;
            FVector3d P[3];
            Mesh.GetTriVertices(T, P[0], P[1], P[2]);
            for (int32_t J = 0; J < 3; ++J)
            {
                FVector3d A = P[(J + 1) % 3] - P[J], B = P[(J + 2) % 3] - P[J];
                const double Angle = A.Normalize(1e-300) && B.Normalize(1e-300) ? std::acos(std::clamp(A | B, -1.0, 1.0)) : 0.0;
                Smallest = std::min(Smallest, Angle);
            }
        });
    return Smallest;
}

class FHoleFillRun
{
public:
    FHoleFillRun(FDynamicMesh3& InWork, const FMeshHoleFillOptions& InOptions, FProgressCancel* InProgress)
        : Work(InWork), Options(InOptions), Progress(InProgress)
    {
    }

    int32_t NextGroup()
    {
        if (Options.FillGroupID >= 0)
        {
            Work.SetGroupIDCounterAtLeast(Options.FillGroupID + 1);
            return Options.FillGroupID;
        }
        return Work.HasTriangleGroups() ? Work.AllocateTriangleGroup() : -1;
    }

    bool FillLoop(const FEdgeLoop& Requested, FHoleFillLoopResult& Out);
    int32_t QuickFillSmallHoles(std::vector<int32_t>& NewTrianglesOut);
    int32_t RemoveIsolatedTriangles();

private:
    bool FillSimpleLoop(const FEdgeLoop& Loop, int32_t GroupID, FHoleFillLoopResult& Out);
    bool SmoothFill(const FEdgeLoop& Loop, FHoleFillLoopResult& Out);
    bool SmoothInterior(const FEdgeLoop& Loop, const FHoleFillLoopResult& Out, const std::vector<int32_t>& Interior);

    FDynamicMesh3& Work;
    const FMeshHoleFillOptions& Options;
    FProgressCancel* Progress;
    std::unique_ptr<FDynamicMesh3> ProjectionSurface;
    std::unique_ptr<FDynamicMeshAABBTree3> ProjectionTree;
};

bool FHoleFillRun::FillLoop(const FEdgeLoop& Requested, FHoleFillLoopResult& Out)
{
    FEdgeLoop Loop;
    if (!PrepareLoop(Work, Requested, Loop)) return false;
    const int32_t GroupID = NextGroup();
    for (const std::vector<int32_t>& Piece : SplitIntoSimpleLoops(Loop.Vertices))
    {
        FEdgeLoop Simple;
        FHoleFillLoopResult PieceResult;
        if (!Simple.InitializeFromVertices(&Work, Piece) || !FillSimpleLoop(Simple, GroupID, PieceResult))
        {
            RemoveAppended(Work, PieceResult.NewTriangles, PieceResult.NewVertices);
            RemoveAppended(Work, Out.NewTriangles, Out.NewVertices);
            return false;
        }
        Out.NewTriangles.insert(Out.NewTriangles.end(), PieceResult.NewTriangles.begin(), PieceResult.NewTriangles.end());
        Out.NewVertices.insert(Out.NewVertices.end(), PieceResult.NewVertices.begin(), PieceResult.NewVertices.end());
    }
    Out.GroupID = GroupID;
    Out.bFilled = true;
    return true;
}

bool FHoleFillRun::FillSimpleLoop(const FEdgeLoop& Loop, int32_t GroupID, FHoleFillLoopResult& Out)
{
    std::vector<FVector3d> Points, OutsideNormals;
    Loop.GetVertices(Points);
    for (const int32_t E : Loop.Edges) OutsideNormals.push_back(Work.GetTriNormal(Work.GetEdgeT(E).A));
    FVector3d PlaneNormal = LoopPlaneNormal(Points);

    std::vector<FIndex3i> Triangles;
    bool bFan = Options.FillType == EHoleFillType::TriangleFan;
    if (Loop.GetVertexCount() == 3)
    {
        bFan = false;
        Triangles = {FIndex3i(0, 2, 1)};
    }
    else if (!bFan && !TriangulateLoop(Options.FillType, Points, OutsideNormals, Triangles)) bFan = true;
    // A triangulation may still meet an edge the mesh already has elsewhere; a fan never does.
    if (!AppendFill(Work, Loop, bFan, Triangles, Out) && (bFan || !AppendFill(Work, Loop, true, Triangles, Out))) return false;

    // A flat fill shades the way its triangles face.
    FVector3d Facing(0, 0, 0);
    for (const int32_t T : Out.NewTriangles) Facing += Work.GetTriNormal(T) * Work.GetTriArea(T);
    if ((Facing | PlaneNormal) < 0) PlaneNormal = -PlaneNormal;
    SetFillAttributes(Work, Loop, Out.NewTriangles, Out.NewVertices, GroupID, Options.FillType == EHoleFillType::Planar, PlaneNormal);
    return Options.FillType != EHoleFillType::Smooth || SmoothFill(Loop, Out);
}

bool FHoleFillRun::SmoothFill(const FEdgeLoop& Loop, FHoleFillLoopResult& Out)
{
    const FSmoothHoleFillOptions& S = Options.Smooth;
    std::vector<uint8_t> IsFill(size_t(Work.MaxTriangleID()), 0);
    for (const int32_t T : Out.NewTriangles) IsFill[size_t(T)] = 1;
    FFillRefinement Refinement;
    Refinement.TargetEdgeLength = SurroundingEdgeLength(Work, Loop, IsFill) / S.FillDensityScalar;
    const bool bReadableCurvature = SmallestAngleAround(Work, Loop, IsFill) >= MinCornerForCurvature;
    std::vector<int32_t> Region = Out.NewTriangles, ExteriorVertices, ExteriorRing;
    const bool bExterior = !S.bConstrainToHoleInterior;
    if (bExterior)
    {
        // Surface triangles near the hole join the region when all their corners are close enough.
        CollectVertexRings(Work, Loop.Vertices, std::max(S.RemeshingExteriorRegionWidth, 0), IsFill, ExteriorVertices, ExteriorRing);
        std::set<int32_t> Extra;
        for (const int32_t V : ExteriorVertices)
            Work.EnumerateVertexTriangles(V, [&](int32_t T) {
                if (IsFill[size_t(T)]) return;
                const FIndex3i Tri = Work.GetTriangle(T);
                if (ExteriorRing[size_t(Tri.A)] && ExteriorRing[size_t(Tri.B)] && ExteriorRing[size_t(Tri.C)]) Extra.insert(T);
            });
        Region.insert(Region.end(), Extra.begin(), Extra.end());
        if (S.bProjectDuringRemesh && !ProjectionTree)
        {
            ProjectionSurface = std::make_unique<FDynamicMesh3>(Work);
            ProjectionTree = std::make_unique<FDynamicMeshAABBTree3>(ProjectionSurface.get());
        }
    }
    const std::set<int32_t> BeforeRefinement(Region.begin(), Region.end());
    if (!Refinement.Refine(Work, Region, Out.NewVertices, Progress)) return false;
    // Triangles added by splits in the surface around the hole belong to the fill's result as well.
    for (const int32_t T : Region)
        if (!BeforeRefinement.count(T)) Out.NewTriangles.push_back(T);

    // The vertices that the fairing solve moves: the fill's own, and the surface rings around it
    // when the fill is not held to the hole.
    std::vector<int32_t> Free, Interior;
    for (const int32_t V : Out.NewVertices)
    {
        bool bOnRegionBorder = false;
        Work.EnumerateVertexEdges(V, [&](int32_t E) { bOnRegionBorder |= Work.IsBoundaryEdge(E); });
        if (!bOnRegionBorder) Interior.push_back(V);
    }
    Free = Interior;
    std::vector<int32_t> SmoothedExterior;
    if (bExterior && S.SmoothingExteriorRegionWidth > 0)
    {
        std::vector<uint8_t> FillNow(size_t(Work.MaxTriangleID()), 0);
        for (const int32_t T : Out.NewTriangles) FillNow[size_t(T)] = 1;
        CollectVertexRings(Work, Loop.Vertices, S.SmoothingExteriorRegionWidth, FillNow, SmoothedExterior, ExteriorRing);
        for (const int32_t V : SmoothedExterior)
            if (!Work.IsBoundaryVertex(V)) Free.push_back(V);
    }
    // A curvature-continuous solve: the patch meets the surface with its slope and its bending, so
    // that it continues the surface the hole was cut from. The bending is read off the surface's
    // triangles along the border; where they have needle corners (as a plane cut leaves) it cannot
    // be, and the patch meets the surface with its slope only. Cotangent weights from the refined
    // plain fill are close enough to the faired shape's that a second round changes little.
    FMeshFairingOptions Fairing;
    Fairing.Order = bReadableCurvature ? 3 : 2;
    Fairing.WeightType = ELaplacianWeightType::Cotangent;
    // A fill the solve cannot fair stays the plain refined fill.
    if (FMeshSmoothing::Fair(Work, Free, Fairing, nullptr, Progress).Status == EMeshSmoothingStatus::Cancelled) return false;
    if (!SmoothInterior(Loop, Out, Interior)) return false;
    if (ProjectionTree)
        for (const int32_t V : SmoothedExterior)
            if (!Work.IsBoundaryVertex(V)) Work.SetVertex(V, ProjectionTree->FindNearestPoint(Work.GetVertex(V)));
    UpdateFillNormals(Work, Out.NewVertices);
    return true;
}

// The faired fill's vertices beyond the rings next to its border are smoothed towards their
// neighbours' average for as long as the interior smoothness says (explicit steps whose speeds add
// up to it): larger values draw the patch tauter (flatter, smoother, more even triangles), while the
// rings next to the border keep the fairing's continuation of the surface.
bool FHoleFillRun::SmoothInterior(const FEdgeLoop& Loop, const FHoleFillLoopResult& Out, const std::vector<int32_t>& Interior)
{
    const FSmoothHoleFillOptions& S = Options.Smooth;
    if (!(S.InteriorSmoothness > 0.0f)) return true;
    std::vector<uint8_t> NotFill(size_t(Work.MaxTriangleID()), 1);
    for (const int32_t T : Out.NewTriangles) NotFill[size_t(T)] = 0;
    std::vector<int32_t> Near, Ring;
    CollectVertexRings(Work, Loop.Vertices, S.SmoothingInteriorRegionWidth + 1, NotFill, Near, Ring);
    std::vector<int32_t> Inner;
    for (const int32_t V : Interior)
        if (Ring[size_t(V)] == 0) Inner.push_back(V);
    if (Inner.empty()) return true;
    FMeshSmoothingOptions Smoothing;
    Smoothing.Iterations = int32_t(std::ceil(double(S.InteriorSmoothness) / MaxInteriorSmoothingSpeed));
    Smoothing.Speed = double(S.InteriorSmoothness) / double(Smoothing.Iterations);
    return FMeshSmoothing::Smooth(Work, Inner, Smoothing, Progress).Status != EMeshSmoothingStatus::Cancelled;
}

int32_t FHoleFillRun::QuickFillSmallHoles(std::vector<int32_t>& NewTrianglesOut)
{
    FMeshBoundaryLoops Loops(&Work);
    int32_t Filled = 0;
    for (const FEdgeLoop& Found : Loops.Loops)
    {
        if (Found.GetVertexCount() != 3) continue;
        FEdgeLoop Loop;
        if (!PrepareLoop(Work, Found, Loop)) continue;
        const int32_t T = Work.AppendTriangle(Loop.Vertices[1], Loop.Vertices[0], Loop.Vertices[2]);
        if (T < 0) continue;
        SetFillAttributes(Work, Loop, {T}, {}, NextGroup(), false, FVector3d(0, 0, 1));
        NewTrianglesOut.push_back(T);
        ++Filled;
    }
    return Filled;
}

int32_t FHoleFillRun::RemoveIsolatedTriangles()
{
    std::vector<int32_t> Isolated;
    for (const int32_t T : Work.TriangleIndicesItr())
        if (Work.GetTriNeighbourTris(T) == FIndex3i(-1, -1, -1)) Isolated.push_back(T);
    for (const int32_t T : Isolated) Work.RemoveTriangle(T, true);
    return int32_t(Isolated.size());
}
} // namespace

FMeshHoleFillResult FMeshHoleFill::Fill(const std::vector<FEdgeLoop>& Loops)
{
    FMeshHoleFillResult Result;
    if (!Mesh || !AreOptionsValid(Options)) return StatusOnly(EHoleFillStatus::InvalidInput);
    FDynamicMesh3 Work(*Mesh);
    FHoleFillRun Run(Work, Options, Progress);
    std::set<int32_t> QuickFilledEdges;
    std::vector<int32_t> QuickTriangles;
    if (Options.bQuickFillSmallHoles)
    {
        Result.QuickFilledHoles = Run.QuickFillSmallHoles(QuickTriangles);
        for (const int32_t T : QuickTriangles)
        {
            const FIndex3i E = Work.GetTriEdges(T);
            QuickFilledEdges.insert({E.A, E.B, E.C});
        }
        Result.NewTriangles = QuickTriangles;
    }
    Result.Loops.resize(Loops.size());
    for (size_t I = 0; I < Loops.size(); ++I)
    {
        if (Progress)
        {
            if (Progress->Cancelled()) return StatusOnly(EHoleFillStatus::Cancelled);
            Progress->SetProgress(float(I) / float(Loops.size()));
        }
        FHoleFillLoopResult& LoopResult = Result.Loops[I];
        const std::vector<int32_t>& Edges = Loops[I].Edges;
        const bool bQuickFilled = !Edges.empty() && std::all_of(Edges.begin(), Edges.end(), [&](int32_t E) { return QuickFilledEdges.count(E) > 0; });
        if (bQuickFilled) LoopResult.bFilled = true;
        else if (Run.FillLoop(Loops[I], LoopResult)) Result.NewTriangles.insert(Result.NewTriangles.end(), LoopResult.NewTriangles.begin(), LoopResult.NewTriangles.end());
        else
        {
            if (Progress && Progress->Cancelled()) return StatusOnly(EHoleFillStatus::Cancelled);
            LoopResult = FHoleFillLoopResult();
        }
        ++(LoopResult.bFilled ? Result.FilledCount : Result.FailedCount);
    }
    if (Options.bRemoveIsolatedTriangles) Result.RemovedIsolatedTriangles = Run.RemoveIsolatedTriangles();
    Result.Status = Result.FailedCount > 0 ? EHoleFillStatus::SomeLoopsFailed : EHoleFillStatus::Ok;
    *Mesh = std::move(Work);
    if (Progress) Progress->SetProgress(1.0f);
    return Result;
}

FMeshHoleFillResult FMeshHoleFill::FillAll()
{
    if (!Mesh) return StatusOnly(EHoleFillStatus::InvalidInput);
    FMeshBoundaryLoops Loops(Mesh);
    return Fill(Loops.Loops);
}
} // namespace UE::Geometry
