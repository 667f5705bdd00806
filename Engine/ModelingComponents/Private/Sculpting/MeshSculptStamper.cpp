#include "Sculpting/MeshSculptStamper.h"

#include "Async/ParallelFor.h"
#include "Changes/MeshRegionChange.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Intersection/IntrRay3Triangle3.h"
#include "Math/Quat.h"
#include "Operations/Smoothing/MeshSmoothing.h"
#include "RemeshedTriangleGrid.h"
#include "SculptFirstSeen.h"
#include "SculptOrderedAppend.h"
#include "Sculpting/SculptTouchedNormals.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace UE::Geometry;

namespace
{
constexpr int32 ParallelBatch = 256;

// The mean over every triangle: the first triangles alone (often a pole's fan or one end of a scan)
// can be far from the rest, and the remeshing brush's target length comes from this. Chunks are
// summed apart and added in order, so the result does not depend on the threads.
double MeanEdgeLength(const FDynamicMesh3& Mesh)
{
    constexpr int32 ChunkSize = 16384;
    const int32 MaxTriangle = Mesh.MaxTriangleID();
    const int32 Chunks = (MaxTriangle + ChunkSize - 1) / ChunkSize;
    std::vector<double> Sums(size_t(Chunks), 0.0);
    std::vector<int64> Counts(size_t(Chunks), 0);
    ParallelFor("SculptMeanEdgeLength", Chunks, 1, [&](int32 Chunk) {
        const int32 End = std::min(MaxTriangle, (Chunk + 1) * ChunkSize);
        for (int32 TriangleID = Chunk * ChunkSize; TriangleID < End; ++TriangleID)
        {
            if (!Mesh.IsTriangle(TriangleID))
                continue;
            FVector3d A, B, C;
            Mesh.GetTriVertices(TriangleID, A, B, C);
            Sums[size_t(Chunk)] += FVector3d::Distance(A, B) + FVector3d::Distance(B, C) + FVector3d::Distance(C, A);
            Counts[size_t(Chunk)] += 3;
        }
    });
    double Sum = 0.0;
    int64 Count = 0;
    for (int32 Chunk = 0; Chunk < Chunks; ++Chunk)
    {
        Sum += Sums[size_t(Chunk)];
        Count += Counts[size_t(Chunk)];
    }
    return Count > 0 && Sum > 0.0 ? Sum / double(Count) : 1.0;
}
} // namespace

FMeshSculptStamper::FMeshSculptStamper(FDynamicMesh3* InMesh)
    : Mesh(InMesh), Remeshed(std::make_unique<FRemeshedTriangleGrid>()), SeenVertices(std::make_unique<FSculptFirstSeen>()),
      Lister(std::make_unique<FSculptOrderedAppend>())
{
    InitialMeanEdgeLength = MeanEdgeLength(*Mesh);
    RebuildSpatial();
}

FMeshSculptStamper::~FMeshSculptStamper() = default;

void FMeshSculptStamper::RebuildSpatial()
{
    Tree.SetMesh(Mesh, true);
    // Room for the vertices remeshing will add, so refits do not move the array (address space only).
    BuildPositions.reserve(size_t(Mesh->MaxVertexID()) * 5 / 4 + 16);
    BuildPositions.resize(size_t(Mesh->MaxVertexID()));
    ParallelFor("SculptBuildPositions", Mesh->MaxVertexID(), 4096, [&](int32 VertexID) {
        if (Mesh->IsVertex(VertexID))
            BuildPositions[size_t(VertexID)] = Mesh->GetVertex(VertexID);
    });
    ForgetChangesBeforeTree();
}

void FMeshSculptStamper::RefitSpatial()
{
    Tree.Refit(StaleTriangles);
    // The tree now holds these vertices where they are, so drift is measured from there.
    if (BuildPositions.size() < size_t(Mesh->MaxVertexID()))
        BuildPositions.resize(size_t(Mesh->MaxVertexID()));
    ParallelFor("SculptRefitPositions", int32(StaleVertices.size()), 4096, [&](int32 Index) {
        const int32 VertexID = StaleVertices[size_t(Index)];
        if (Mesh->IsVertex(VertexID))
            BuildPositions[size_t(VertexID)] = Mesh->GetVertex(VertexID);
    });
    ForgetChangesBeforeTree();
}

std::unique_ptr<FMeshRegionChange> FMeshSculptStamper::EndRecordedStroke(FMeshRegionChangeRecorder& StrokeRecorder)
{
    if (Recorder == &StrokeRecorder)
        Recorder = nullptr;
    std::unique_ptr<FMeshRegionChange> Change;
    ParallelFor("SculptEndRecordedStroke", 2, 1, [&](int32 Part) {
        if (Part == 0)
            Change = StrokeRecorder.End();
        else
            RefitSpatial();
    });
    return Change;
}

void FMeshSculptStamper::ForgetChangesBeforeTree()
{
    Remeshed->Reset(Remeshed->GetCellSize());
    // Flags are cleared through their lists, so this costs what was listed, not the mesh.
    const auto Unlist = [](std::vector<uint8>& Flags, std::vector<int32>& List) {
        for (int32 ID : List)
            Flags[size_t(ID)] = 0;
        List.clear();
    };
    Unlist(Drifted, DriftedVertices);
    Unlist(DirtyTriangle, DirtyTriangles);
    Unlist(StaleTriangle, StaleTriangles);
    Unlist(StaleVertex, StaleVertices);
    DriftSlack = 0.0;
}

void FMeshSculptStamper::NoteTreeStale(const std::vector<int32>& Triangles, const std::vector<int32>& Vertices)
{
    const auto Note = [](int32 ID, std::vector<uint8>& Flags, std::vector<int32>& List) {
        if (ID < 0)
            return;
        if (Flags.size() <= size_t(ID))
            Flags.resize(size_t(ID) * 5 / 4 + 16, 0);
        if (!Flags[size_t(ID)])
        {
            Flags[size_t(ID)] = 1;
            List.push_back(ID);
        }
    };
    for (int32 TriangleID : Triangles)
        Note(TriangleID, StaleTriangle, StaleTriangles);
    for (int32 VertexID : Vertices)
        Note(VertexID, StaleVertex, StaleVertices);
}

void FMeshSculptStamper::NoteRegionEdited(const std::vector<int32>& Vertices, const std::vector<int32>& Triangles)
{
    // The triangles written and those at the moved vertices go to the grid of triangles the tree
    // does not know where they are; those that went leave it.
    std::vector<int32> Changed = Triangles;
    for (int32 VertexID : Vertices)
        if (Mesh->IsVertex(VertexID))
            Mesh->EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) { Changed.push_back(TriangleID); });
    std::sort(Changed.begin(), Changed.end());
    Changed.erase(std::unique(Changed.begin(), Changed.end()), Changed.end());
    if (Remeshed->IsEmpty())
        Remeshed->Reset(std::max(2.0 * DriftSlack, 4.0 * InitialMeanEdgeLength));
    Remeshed->Add(*Mesh, Changed);
    NoteTreeStale(Changed, Vertices);
}

void FMeshSculptStamper::MarkDirty(int32 TriangleID)
{
    if (DirtyTriangle.size() <= size_t(TriangleID))
        DirtyTriangle.resize(std::max(size_t(Mesh->MaxTriangleID()) * 5 / 4 + 16, size_t(TriangleID) + 1), 0);
    if (!DirtyTriangle[size_t(TriangleID)])
    {
        DirtyTriangle[size_t(TriangleID)] = 1;
        DirtyTriangles.push_back(TriangleID);
    }
}

double FMeshSculptStamper::FalloffWeight(double Distance, double Radius, double Falloff)
{
    if (Radius <= 0.0 || Distance >= Radius)
        return 0.0;
    const double T = Distance / Radius;
    const double Inner = 1.0 - std::clamp(Falloff, 0.0, 1.0);
    if (T <= Inner)
        return 1.0;
    const double U = (T - Inner) / (1.0 - Inner);
    const double OneMinus = 1.0 - U * U;
    return OneMinus * OneMinus;
}

bool FMeshSculptStamper::FindHit(const FRay& Ray, bool bHitBackFaces, FVector3d& PositionOut, FVector3d& NormalOut) const
{
    const auto Facing = [&](int32 TriangleID) { return bHitBackFaces || Mesh->GetTriNormal(TriangleID).Dot(Ray.Direction) < 0.0; };
    const auto IsDirty = [&](int32 TriangleID) { return size_t(TriangleID) < DirtyTriangle.size() && DirtyTriangle[size_t(TriangleID)]; };
    IMeshSpatial::FQueryOptions Options;
    // The tree still has the shape of its build; out-of-date triangles are tested separately below.
    Options.bAllowUnsafeModifiedMeshQueries = true;
    Options.TriangleFilterF = [&](int32 TriangleID) {
        return Mesh->IsTriangle(TriangleID) && !IsDirty(TriangleID) && Facing(TriangleID);
    };
    double NearestT = std::numeric_limits<double>::max();
    int32 NearestTriangle = -1;
    double TreeT = 0.0;
    int32 TreeTriangle = -1;
    if (Tree.FindNearestHitTriangle(Ray, TreeT, TreeTriangle, Options))
    {
        NearestT = TreeT;
        NearestTriangle = TreeTriangle;
    }
    const auto TestCurrent = [&](int32 TriangleID) {
        if (!Mesh->IsTriangle(TriangleID) || !Facing(TriangleID))
            return;
        FVector3d A, B, C;
        Mesh->GetTriVertices(TriangleID, A, B, C);
        double T = 0.0, U = 0.0, V = 0.0;
        if (FIntrRay3Triangle3d::Intersect(Ray.Origin, Ray.Direction, A, B - A, C - A, T, U, V) && T < NearestT)
        {
            NearestT = T;
            NearestTriangle = TriangleID;
        }
    };
    for (int32 TriangleID : DirtyTriangles)
        TestCurrent(TriangleID);
    std::vector<int32> NearRay;
    Remeshed->FindAlongRay(Ray, NearRay);
    for (int32 TriangleID : NearRay)
        TestCurrent(TriangleID);
    if (NearestTriangle < 0)
        return false;
    PositionOut = Ray.Origin + Ray.Direction * NearestT;
    NormalOut = Mesh->GetTriNormal(NearestTriangle);
    return true;
}

void FMeshSculptStamper::FindVerticesInSphere(const FVector3d& Center, double Radius, std::vector<int32>& VerticesOut)
{
    VerticesOut.clear();
    if (DriftSlack <= 0.0)
        DriftSlack = 0.25 * Radius;
    const double Grow = Radius + DriftSlack;
    const FAxisAlignedBox3d Box(Center - FVector3d(Grow, Grow, Grow), Center + FVector3d(Grow, Grow, Grow));
    std::vector<int32>& Candidates = LastCandidates;
    Tree.FindTrianglesInBox(Box, Candidates);
    const size_t FromTree = Candidates.size();
    Remeshed->FindInBox(Box, Candidates);
    bCandidatesDistinct = Candidates.size() == FromTree;  // the tree holds each triangle once
    const double RadiusSquared = Radius * Radius;
    // Drifted vertices come first, in their order, and own the lowest slots (their places in that
    // list); a candidate's corner K has the slot after them at 3 * its index + K. A vertex is listed
    // at the lowest slot that found it inside, so the order is that of one walk over the drifted
    // vertices and then the candidates, however the threads shared them.
    SeenVertices->Begin(Mesh->MaxVertexID());
    Lister->Append(int32(DriftedVertices.size()), VerticesOut, 1, [&](int32 Index, const auto& Push) {
        const int32 VertexID = DriftedVertices[size_t(Index)];
        if (Mesh->IsVertex(VertexID) && FVector3d::DistSquared(Mesh->GetVertex(VertexID), Center) < RadiusSquared)
        {
            SeenVertices->Claim(VertexID, uint64(Index));
            Push(VertexID);
        }
    });
    DriftedFound = VerticesOut.size();
    DriftedBeforeMove = DriftedVertices.size();
    const uint64 FirstCornerSlot = DriftedVertices.size();
    const auto CornerSlot = [FirstCornerSlot](size_t Index, int32 K) { return FirstCornerSlot + 3 * uint64(Index) + uint64(K); };
    // A triangle the grid lists is tested from the grid's entry alone: the tree's entry for its id
    // (often an id remeshing freed and gave to a new triangle) would only test it again.
    CandidateCorners.resize(Candidates.size());
    ParallelFor("SculptFindVertices", int32(Candidates.size()), ParallelBatch, [&](int32 Index) {
        const int32 TriangleID = Candidates[size_t(Index)];
        uint8 Inside = 0;
        if (Mesh->IsTriangle(TriangleID) && (size_t(Index) >= FromTree || !Remeshed->IsListed(TriangleID)))
        {
            const FIndex3i Corners = Mesh->GetTriangle(TriangleID);
            for (int32 K = 0; K < 3; ++K)
            {
                if (FVector3d::DistSquared(Mesh->GetVertex(Corners[K]), Center) < RadiusSquared)
                {
                    Inside |= uint8(1 << K);
                    SeenVertices->Claim(Corners[K], CornerSlot(size_t(Index), K));
                }
            }
        }
        CandidateCorners[size_t(Index)] = Inside;
    });
    // The candidates with a corner inside are the triangles the stamp moves; when none is listed
    // twice they are listed on the same pass.
    LastTouched.clear();
    Lister->Append<2>(int32(Candidates.size()), {&VerticesOut, &LastTouched}, {3, 1}, [&](int32 Index, const auto& Push) {
        const uint8 Inside = CandidateCorners[size_t(Index)];
        if (!Inside)
            return;
        const int32 TriangleID = Candidates[size_t(Index)];
        const FIndex3i Corners = Mesh->GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
            if ((Inside >> K & 1) && SeenVertices->IsFirst(Corners[K], CornerSlot(size_t(Index), K)))
                Push(0, Corners[K]);
        if (bCandidatesDistinct)
            Push(1, TriangleID);
    });
}

FMeshSculptStampResult FMeshSculptStamper::ApplyStamp(const FMeshSculptStamp& Stamp)
{
    FMeshSculptStampResult Result;
    FindVerticesInSphere(Stamp.Center, Stamp.Radius, Result.MovedVertices);
    if (Recorder)
        Recorder->SaveVertices(Result.MovedVertices);
    if (Stamp.Kind == EMeshSculptStampKind::Smooth)
        SmoothVertices(Stamp, Result.MovedVertices);
    else if (Stamp.Kind != EMeshSculptStampKind::None)
        MoveVertices(Stamp, Result.MovedVertices);
    CollectTriangles(Result.MovedVertices, Result.TouchedTriangles);
    // The normals are redone at these triangles' corners and elements; remeshing edits the triangles
    // and may report those around them.
    const bool bRemesh = Stamp.RemeshEdgeLength > 0.0 && !Result.TouchedTriangles.empty();
    if (Recorder)
        bRemesh ? Recorder->SaveTrianglesAround(Result.TouchedTriangles) : Recorder->SaveTriangles(Result.TouchedTriangles);
    if (bRemesh)
        RemeshRegion(Stamp, Result);
    if (Recorder && Result.bTopologyChanged)
    {
        Recorder->NoteTriangles(Result.TouchedTriangles);
        Recorder->NoteTopologyChange();
    }
    // Remeshed triangles this stamp moved are filed where they are now (a remesh that edited the
    // region has filed its own).
    if (!Result.bTopologyChanged)
        Remeshed->Refresh(*Mesh, Result.TouchedTriangles);
    UpdateNormals(Result.TouchedTriangles, Result.UpdatedVertices);
    NoteTreeStale(Result.TouchedTriangles, Result.UpdatedVertices);
    NoteTreeStale(Result.RemovedTriangles, {});
    return Result;
}

void FMeshSculptStamper::SetFrozenTarget(bool bFrozen)
{
    if (!bFrozen)
        FrozenBase.clear();
    bTargetFrozen = bFrozen;
}

void FMeshSculptStamper::MoveVertices(const FMeshSculptStamp& Stamp, const std::vector<int32>& Vertices)
{
    const int32 Count = int32(Vertices.size());
    NewPositions.resize(Vertices.size());
    const double Step = 0.1 * Stamp.Strength * Stamp.Radius;  // per stamp, so a stroke builds up
    FVector3d FlattenOrigin = Stamp.PlaneOrigin, FlattenNormal = Stamp.PlaneNormal;
    if (Stamp.Kind == EMeshSculptStampKind::Flatten && Count > 0)
    {
        // The plane that fits the stamp's vertices: their centroid and mean normal.
        FVector3d Sum(0, 0, 0), NormalSum(0, 0, 0);
        for (int32 VertexID : Vertices)
        {
            Sum += Mesh->GetVertex(VertexID);
            NormalSum += FMeshNormals::ComputeVertexNormal(*Mesh, VertexID);
        }
        FlattenOrigin = Sum / double(Count);
        FlattenNormal = NormalSum.GetSafeNormal();
        if (FlattenNormal.SizeSquared() == 0.0)
            FlattenNormal = Stamp.Direction;
    }
    const bool bFrozen = bTargetFrozen && (Stamp.Kind == EMeshSculptStampKind::Offset || Stamp.Kind == EMeshSculptStampKind::OffsetCapped);
    if (bFrozen)
    {
        // The base meets new vertices here, in order, so the parallel pass below only reads it.
        for (int32 VertexID : Vertices)
            if (!FrozenBase.count(VertexID))
                FrozenBase.emplace(VertexID, FBasePoint{Mesh->GetVertex(VertexID), FMeshNormals::ComputeVertexNormal(*Mesh, VertexID)});
    }
    const auto Displaced = [&](int32 VertexID) -> FVector3d {
        const FVector3d P = Mesh->GetVertex(VertexID);
        const double W = FalloffWeight(FVector3d::Distance(P, Stamp.Center), Stamp.Radius, Stamp.Falloff);
        FVector3d Out = P;
        if (bFrozen)
        {
            // Towards, never past, Strength * Radius above the frozen base: Sculpt Max along its
            // stroke's direction, the offset brushes along the frozen surface's own normal (shaped by
            // the fall-off), so stamps whose directions differ cannot add up past the height.
            const FBasePoint& Base = FrozenBase.at(VertexID);
            const bool bCapped = Stamp.Kind == EMeshSculptStampKind::OffsetCapped;
            const FVector3d Along = bCapped ? Stamp.Direction : Base.Normal;
            const double Height = (P - Base.Position).Dot(Along);
            const double Cap = Stamp.Strength * Stamp.Radius * (bCapped ? 1.0 : W);
            return P + Along * std::clamp(Step * W, 0.0, std::max(0.0, Cap - Height));
        }
        switch (Stamp.Kind)
        {
        case EMeshSculptStampKind::Move: Out = P + Stamp.MoveDelta * W; break;
        case EMeshSculptStampKind::Offset: Out = P + Stamp.Direction * (Step * W); break;
        case EMeshSculptStampKind::OffsetCapped:
        {
            // Raise towards, never past, a height of Strength * Radius above the stroke's base.
            const double Height = (P - Stamp.PlaneOrigin).Dot(Stamp.Direction);
            const double Cap = Stamp.Strength * Stamp.Radius;
            Out = P + Stamp.Direction * std::clamp(Step * W, 0.0, std::max(0.0, Cap - Height));
            break;
        }
        case EMeshSculptStampKind::Inflate:
            Out = P + FMeshNormals::ComputeVertexNormal(*Mesh, VertexID) * (Step * W);
            break;
        case EMeshSculptStampKind::Scale: Out = Stamp.Center + (P - Stamp.Center) * (1.0 + 0.05 * Stamp.Strength * W); break;
        case EMeshSculptStampKind::Pinch:
        {
            FVector3d ToAxis = Stamp.Center - P;
            ToAxis -= Stamp.Direction * ToAxis.Dot(Stamp.Direction);
            Out = P + ToAxis * (0.25 * Stamp.Strength * W);
            break;
        }
        case EMeshSculptStampKind::Twist:
        {
            const FQuat Rotation(FVector(Stamp.Direction), 0.25 * Stamp.Strength * W);
            Out = Stamp.Center + FVector3d(Rotation.RotateVector(FVector(P - Stamp.Center)));
            break;
        }
        case EMeshSculptStampKind::Flatten:
            Out = P - FlattenNormal * ((P - FlattenOrigin).Dot(FlattenNormal) * 0.5 * Stamp.Strength * W);
            break;
        case EMeshSculptStampKind::Plane:
            Out = P - Stamp.PlaneNormal * ((P - Stamp.PlaneOrigin).Dot(Stamp.PlaneNormal) * 0.5 * Stamp.Strength * W);
            break;
        default: break;
        }
        return Out;
    };
    // Whether a vertex leaves the slack is its own affair, so it is judged here in parallel too; the
    // vertices that do are listed afterwards in stamp order.
    GrowDrift();
    NewlyDrifted.resize(Vertices.size());
    ParallelFor("SculptStamp", Count, ParallelBatch, [&](int32 Index) {
        const int32 VertexID = Vertices[size_t(Index)];
        const FVector3d Out = Displaced(VertexID);
        NewPositions[size_t(Index)] = Out;
        NewlyDrifted[size_t(Index)] = DriftsPastSlack(VertexID, Out);
    });
    for (int32 Index = 0; Index < Count; ++Index)
    {
        const int32 VertexID = Vertices[size_t(Index)];
        if (NewlyDrifted[size_t(Index)])
            ListDrifted(VertexID);
        Mesh->SetVertex(VertexID, NewPositions[size_t(Index)]);
    }
}

void FMeshSculptStamper::GrowDrift()
{
    if (Drifted.size() < size_t(Mesh->MaxVertexID()))
        Drifted.resize(size_t(Mesh->MaxVertexID()) * 5 / 4 + 16, 0);
}

bool FMeshSculptStamper::DriftsPastSlack(int32 VertexID, const FVector3d& NewPosition) const
{
    if (Drifted[size_t(VertexID)])
        return false;  // listed already
    // A vertex made after the build (by remeshing, or an undo of it) has no place in the tree, but
    // every triangle it has was made or changed by that edit and is in the remeshed grid, which finds
    // it where it is now: listing it too would only have every stamp over a remeshed region walk it.
    if (size_t(VertexID) >= BuildPositions.size())
        return false;
    return FVector3d::DistSquared(NewPosition, BuildPositions[size_t(VertexID)]) > DriftSlack * DriftSlack;
}

void FMeshSculptStamper::ListDrifted(int32 VertexID)
{
    Drifted[size_t(VertexID)] = 1;
    DriftedVertices.push_back(VertexID);
    Mesh->EnumerateVertexTriangles(VertexID, [this](int32 TriangleID) { MarkDirty(TriangleID); });
}

void FMeshSculptStamper::MoveVertex(int32 VertexID, const FVector3d& NewPosition)
{
    GrowDrift();
    if (DriftsPastSlack(VertexID, NewPosition))
        ListDrifted(VertexID);
    Mesh->SetVertex(VertexID, NewPosition);
}

void FMeshSculptStamper::SmoothVertices(const FMeshSculptStamp& Stamp, const std::vector<int32>& Vertices)
{
    std::vector<FVector3d> Before(Vertices.size());
    for (size_t Index = 0; Index < Vertices.size(); ++Index)
        Before[Index] = Mesh->GetVertex(Vertices[Index]);
    FMeshSmoothingOptions Options;
    Options.Speed = 1.0;
    Options.Iterations = 1;
    if (!FMeshSmoothing::Smooth(*Mesh, Vertices, Options).IsOk())
        return;
    // The smoother moves every vertex alike; the brush blends by strength and fall-off.
    for (size_t Index = 0; Index < Vertices.size(); ++Index)
    {
        const FVector3d Smoothed = Mesh->GetVertex(Vertices[Index]);
        const double W = Stamp.Strength * FalloffWeight(FVector3d::Distance(Before[Index], Stamp.Center), Stamp.Radius, Stamp.Falloff);
        const FVector3d Out = Before[Index] + (Smoothed - Before[Index]) * W;
        MoveVertex(Vertices[Index], Out);
    }
}

void FMeshSculptStamper::CollectTriangles(const std::vector<int32>& Vertices, std::vector<int32>& TrianglesOut)
{
    TrianglesOut.clear();
    if (TriangleVisit.size() < size_t(Mesh->MaxTriangleID()))
        TriangleVisit.resize(size_t(Mesh->MaxTriangleID()) * 5 / 4 + 16, 0);
    ++VisitStamp;
    const uint32 MovedMark = VisitStamp;
    // The query listed a vertex exactly when its distance test passed, so a candidate with a passing
    // corner is a triangle with a moved corner. Every triangle of a vertex found through the tree was
    // among the candidates (its box at the build held that vertex's old position); only the triangles
    // of vertices that drifted past the slack need their one-rings walked. The grid may list a
    // triangle twice (one that left a cell and came back), hence the marks; when it added none, the
    // query has listed them already and the marks matter only to the one-ring walks.
    if (bCandidatesDistinct)
    {
        TrianglesOut.assign(LastTouched.begin(), LastTouched.end());
        if (!DriftedVertices.empty())
            for (int32 TriangleID : TrianglesOut)
                TriangleVisit[size_t(TriangleID)] = MovedMark;
    }
    else
    {
        for (size_t Index = 0; Index < LastCandidates.size(); ++Index)
        {
            const int32 TriangleID = LastCandidates[Index];
            if (CandidateCorners[Index] && TriangleVisit[size_t(TriangleID)] != MovedMark)
            {
                TriangleVisit[size_t(TriangleID)] = MovedMark;
                TrianglesOut.push_back(TriangleID);
            }
        }
    }
    // The drifted vertices the stamp moved, in the order they are listed: those the query found
    // first (they lead its list), then those this stamp's moves listed.
    const auto WalkOneRing = [&](int32 VertexID) {
        Mesh->EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) {
            if (TriangleVisit[size_t(TriangleID)] != MovedMark)
            {
                TriangleVisit[size_t(TriangleID)] = MovedMark;
                TrianglesOut.push_back(TriangleID);
            }
        });
    };
    for (size_t Index = 0; Index < std::min(DriftedFound, Vertices.size()); ++Index)
        WalkOneRing(Vertices[Index]);
    for (size_t Index = DriftedBeforeMove; Index < DriftedVertices.size(); ++Index)
        if (Mesh->IsVertex(DriftedVertices[Index]))
            WalkOneRing(DriftedVertices[Index]);
}

void FMeshSculptStamper::UpdateNormals(const std::vector<int32>& Triangles, std::vector<int32>& Corners)
{
    if (!TouchedNormals)
        TouchedNormals = std::make_unique<FSculptTouchedNormals>();
    TouchedNormals->Update(*Mesh, Triangles, Corners);
}

void FMeshSculptStamper::RemeshRegion(const FMeshSculptStamp& Stamp, FMeshSculptStampResult& Result)
{
    if (!Remesher)
        Remesher = std::make_unique<FSubRegionRemesher>(Mesh);
    Remesher->SetTargetEdgeLength(Stamp.RemeshEdgeLength);
    // A stroke stamps the same region again and again, so one pass per stamp converges over the stroke.
    Remesher->MaxRemeshIterations = 1;
    Remesher->SmoothSpeedT = Stamp.RemeshSmoothing;
    Remesher->bEnableSmoothing = Stamp.RemeshSmoothing > 0.0;
    Remesher->bEnableFlips = Stamp.bRemeshFlips;
    Remesher->bEnableSplits = Stamp.bRemeshSplits;
    Remesher->bEnableCollapses = Stamp.bRemeshCollapses;
    const FRegionRemeshResult Region = Remesher->Remesh(Result.TouchedTriangles);
    if (Region.ChangedTriangles.empty() && Region.RemovedTriangles.empty())
        return;
    Result.bTopologyChanged = true;
    // Cells of half the brush: a stamp's query then reads a few dozen cells.
    if (Remeshed->IsEmpty())
        Remeshed->Reset(0.5 * Stamp.Radius);
    Result.RemovedTriangles = Region.RemovedTriangles;
    MergeRemeshedTriangles(Region.ChangedTriangles, Result.TouchedTriangles);
    // The moved triangles the remesh left alone are re-filed where the move took them; those it
    // changed or removed are filed (or leave) once, from the remesher's own lists.
    Remeshed->Refresh(*Mesh, MovedUnchanged);
    Remeshed->Add(*Mesh, Region.ChangedTriangles);
    Remeshed->Add(*Mesh, Region.RemovedTriangles);
}

void FMeshSculptStamper::MergeRemeshedTriangles(const std::vector<int32>& Changed, std::vector<int32>& Touched)
{
    // The moved triangles still there that the remesh did not change, in their order, then the
    // changed ones in the remesher's order: each once, found by marks rather than a sort of them all.
    if (TriangleVisit.size() < size_t(Mesh->MaxTriangleID()))
        TriangleVisit.resize(size_t(Mesh->MaxTriangleID()) * 5 / 4 + 16, 0);
    const uint32 ChangedMark = ++VisitStamp;
    for (int32 TriangleID : Changed)
        TriangleVisit[size_t(TriangleID)] = ChangedMark;
    MovedUnchanged.clear();
    for (int32 TriangleID : Touched)
        if (Mesh->IsTriangle(TriangleID) && TriangleVisit[size_t(TriangleID)] != ChangedMark)
            MovedUnchanged.push_back(TriangleID);
    Touched.assign(MovedUnchanged.begin(), MovedUnchanged.end());
    Touched.insert(Touched.end(), Changed.begin(), Changed.end());
}
