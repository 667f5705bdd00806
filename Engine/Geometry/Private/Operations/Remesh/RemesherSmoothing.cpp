// FRemesher's vertex moves: tangential smoothing of free vertices with projection onto the target,
// sliding of curve vertices along their curve. New positions are computed in parallel from the old
// ones, checked in parallel against the moves of their neighbours, and written afterwards in list
// order, so the result does not depend on the thread count.
#include "Operations/Remesh/Remesher.h"

#include "Async/ParallelFor.h"
#include "RemeshPredicates.h"
#include "Spatial/DynamicMeshAABBTree3.h"

namespace UE::Geometry
{
using namespace RemeshPredicates;

namespace
{
// A vertex's smoothing or check walks its ring a few times (about a microsecond): a region pass
// smooths only the few thousand vertices its edits touched, which small batches spread over every
// worker instead of three or four.
constexpr int32_t VertexBatch = 128;
} // namespace

FVector3d FRemesher::SmoothedPosition(int32_t VertexID) const
{
    const FVector3d P = Mesh->GetVertex(VertexID);
    FVector3d Normal = FVector3d::Zero();
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        FVector3d A, B, C;
        Mesh->GetTriVertices(Tid, A, B, C);
        Normal += AreaNormal(A, B, C);
    });
    if (!Normal.Normalize(1e-24)) return P;

    FVector3d WeightedSum = FVector3d::Zero();
    double WeightTotal = 0;
    Mesh->EnumerateVertexEdges(VertexID, [&](int32_t Eid) {
        const FIndex2i EV = Mesh->GetEdgeV(Eid);
        const FVector3d Q = Mesh->GetVertex(EV.A == VertexID ? EV.B : EV.A);
        double Weight = 1.0;
        if (SmoothType != ERemeshSmoothingType::Uniform)
        {
            const FIndex2i Opp = Mesh->GetEdgeOpposingV(Eid);
            Weight = 0;
            for (int32_t O : {Opp.A, Opp.B})
            {
                if (O < 0) continue;
                const FVector3d PO = Mesh->GetVertex(O);
                Weight += SmoothType == ERemeshSmoothingType::Cotangent ? 0.5 * Cotangent(PO, P, Q) : TanHalfAngle(P, Q, PO);
            }
            if (SmoothType == ERemeshSmoothingType::MeanValue) Weight /= std::max(Distance(P, Q), 1e-12);
            // Negative cotangent weights (obtuse neighbours) pull vertices out of their ring.
            Weight = std::max(Weight, 1e-6);
        }
        WeightedSum += Q * Weight;
        WeightTotal += Weight;
    });
    if (WeightTotal <= 0) return P;
    const FVector3d Delta = WeightedSum / WeightTotal - P;
    return P + (Delta - Normal * (Delta | Normal)) * SmoothSpeedT;
}

FVector3d FRemesher::SlidPosition(int32_t VertexID, int32_t CurveID) const
{
    const FVector3d P = Mesh->GetVertex(VertexID);
    FVector3d Sum = FVector3d::Zero();
    int32_t Count = 0;
    Mesh->EnumerateVertexEdges(VertexID, [&](int32_t Eid) {
        if (EdgeConstraint(Eid).CurveID != CurveID) return;
        const FIndex2i EV = Mesh->GetEdgeV(Eid);
        Sum += Mesh->GetVertex(EV.A == VertexID ? EV.B : EV.A);
        ++Count;
    });
    if (Count != 2) return P;
    const FVector3d Moved = P + (Sum * 0.5 - P) * SmoothSpeedT;
    return bReprojectConstraints && ConstraintCurves ? ConstraintCurves->NearestPoint(CurveID, Moved) : Moved;
}

bool FRemesher::TurnsWithAllMoved(int32_t VertexID, const FVector3d& NewPos) const
{
    const double MinDoubleArea = bPreventTinyTriangles ? TinyDoubleAreaThreshold(TargetLength()) : 0.0;
    const double MinDot = bPreventNormalFlips ? MinNormalDot : -2.0;
    const auto Pending = [&](int32_t Vid) {
        const int32_t Index = size_t(Vid) < PendingIndex.size() ? PendingIndex[size_t(Vid)] : -1;
        return Index >= 0 ? NewPositions[size_t(Index)] : Mesh->GetVertex(Vid);
    };
    FVector3d RingNormal = FVector3d::Zero();
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        FVector3d A, B, C;
        Mesh->GetTriVertices(Tid, A, B, C);
        RingNormal += AreaNormal(A, B, C);
    });
    bool bTurns = false;
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        if (bTurns) return;
        const FIndex3i T = Mesh->GetTriangle(Tid);
        FVector3d A, B, C;
        Mesh->GetTriVertices(Tid, A, B, C);
        const FVector3d Old = AreaNormal(A, B, C);
        const FVector3d New = AreaNormal(T.A == VertexID ? NewPos : Pending(T.A), T.B == VertexID ? NewPos : Pending(T.B),
                                         T.C == VertexID ? NewPos : Pending(T.C));
        bTurns = TurnsNormal(Old, New, MinDot, MinDoubleArea) || (bPreventNormalFlips && (New | RingNormal) <= 0);
    });
    return bTurns;
}

void FRemesher::SmoothAndProject(const std::vector<int32_t>& VertexIDs)
{
    const int32_t Count = int32_t(VertexIDs.size());
    NewPositions.resize(VertexIDs.size());
    ParallelFor("RemeshSmoothAndProject", Count, VertexBatch, [&](int32_t I) {
        const int32_t Vid = VertexIDs[size_t(I)];
        if (!Mesh->IsReferencedVertex(Vid) || !CanMoveVertex(Vid))
        {
            NewPositions[size_t(I)] = Mesh->IsVertex(Vid) ? Mesh->GetVertex(Vid) : FVector3d::Zero();
            return;
        }
        const FVector3d Old = Mesh->GetVertex(Vid);
        const FVertexConstraint VC = VertexConstraint(Vid);
        FVector3d P = Old;
        if (!VC.bFixed)
        {
            if (VC.CurveID >= 0)
            {
                if (bEnableSmoothing) P = SlidPosition(Vid, VC.CurveID);
            }
            else
            {
                if (bEnableSmoothing) P = SmoothedPosition(Vid);
                if (ProjectionTarget) P = ProjectionTarget->FindNearestPoint(P);
            }
        }
        NewPositions[size_t(I)] = P;
    });

    // Neighbours move together, so the moves are checked as they will happen: a vertex whose triangles
    // all keep their orientation with every listed vertex moved is safe, and one whose neighbours are
    // safe too is clean and goes without further checks. The rest are checked one by one against the
    // positions their neighbours have just taken, and refused when they would turn a normal.
    enum : uint8_t { Moved = 1, Safe = 2, Clean = 4 };
    const bool bCheck = bPreventNormalFlips || bPreventTinyTriangles;
    if (PendingIndex.size() < size_t(Mesh->MaxVertexID())) PendingIndex.resize(size_t(Mesh->MaxVertexID()), -1);
    MoveFlags.assign(VertexIDs.size(), 0);
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t Vid = VertexIDs[size_t(I)];
        if (Mesh->IsVertex(Vid) && NewPositions[size_t(I)] != Mesh->GetVertexRef(Vid))
        {
            PendingIndex[size_t(Vid)] = I;
            MoveFlags[size_t(I)] = Moved;
        }
    }
    if (bCheck)
    {
        ParallelFor("RemeshCheckMoves", Count, VertexBatch, [&](int32_t I) {
            if ((MoveFlags[size_t(I)] & Moved) && !TurnsWithAllMoved(VertexIDs[size_t(I)], NewPositions[size_t(I)])) MoveFlags[size_t(I)] |= Safe;
        });
        ParallelFor("RemeshCleanMoves", Count, VertexBatch, [&](int32_t I) {
            if (!(MoveFlags[size_t(I)] & Safe)) return;
            bool bClean = true;
            Mesh->EnumerateVertexVertices(VertexIDs[size_t(I)], [&](int32_t Other) {
                const int32_t J = PendingIndex[size_t(Other)];
                if (J >= 0 && !(MoveFlags[size_t(J)] & Safe)) bClean = false;
            });
            if (bClean) MoveFlags[size_t(I)] |= Clean;
        });
    }
    for (int32_t I = 0; I < Count; ++I)
    {
        if (!(MoveFlags[size_t(I)] & Moved)) continue;
        const int32_t Vid = VertexIDs[size_t(I)];
        PendingIndex[size_t(Vid)] = -1;
        if (bCheck && !(MoveFlags[size_t(I)] & Clean) && MoveTurnsNormals(Vid, NewPositions[size_t(I)], -1)) continue;
        Mesh->SetVertex(Vid, NewPositions[size_t(I)]);
        OnVertexMoved(Vid);
    }
}
} // namespace UE::Geometry
