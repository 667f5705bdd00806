// FRemesher's single-edge edits: split, collapse and flip, each checked against the constraints and
// the geometric predicates before the mesh is touched, with the constraints carried along after.
#include "Operations/Remesh/Remesher.h"

#include "RemeshPredicates.h"

#include <algorithm>

namespace UE::Geometry
{
using namespace RemeshPredicates;

void FRemesher::SetTargetEdgeLength(double Length)
{
    MinEdgeLength = Length * 0.8;
    MaxEdgeLength = Length * 4.0 / 3.0;
}

double FRemesher::EdgeLengthSqr(int32_t EdgeID) const
{
    const FIndex2i V = Mesh->GetEdgeV(EdgeID);
    return DistanceSquared(Mesh->GetVertexRef(V.A), Mesh->GetVertexRef(V.B));
}

bool FRemesher::IsTinyTriangleEdge(int32_t EdgeID) const
{
    const double Threshold = TinyDoubleAreaThreshold(TargetLength());
    const double LenSqr = EdgeLengthSqr(EdgeID);
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    for (int32_t Tid : {Tris.A, Tris.B})
    {
        if (Tid < 0) continue;
        FVector3d A, B, C;
        Mesh->GetTriVertices(Tid, A, B, C);
        if (AreaNormal(A, B, C).Size() > Threshold) continue;
        // Only the shortest edge of a tiny triangle collapses it.
        if (LenSqr <= std::min({DistanceSquared(A, B), DistanceSquared(B, C), DistanceSquared(C, A)})) return true;
    }
    return false;
}

// ---- split ----------------------------------------------------------------------------------------

bool FRemesher::TrySplitEdge(int32_t EdgeID, FEdgeSplitInfo* InfoOut)
{
    if (!Mesh->IsEdge(EdgeID) || !CanEditEdge(EdgeID)) return false;
    const FEdgeConstraint Constraint = EdgeConstraint(EdgeID);
    if (!Constraint.CanSplit()) return false;
    // Each side's halves get half its area. A triangle kept long by a constrained edge turns into a fan
    // of ever thinner halves as its other edges are split; refusing halves below the tiny area (or, with
    // tiny triangles allowed, below a floor) ends that fan instead of splitting towards a line forever.
    const double MinDoubleArea = TinyDoubleAreaThreshold(TargetLength()) * (bPreventTinyTriangles ? 1.0 : 1e-6);
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    for (int32_t Tid : {Tris.A, Tris.B})
    {
        if (Tid < 0) continue;
        FVector3d A, B, C;
        Mesh->GetTriVertices(Tid, A, B, C);
        if (0.5 * AreaNormal(A, B, C).Size() < MinDoubleArea) return false;
    }
    FEdgeSplitInfo Info;
    if (Mesh->SplitEdge(EdgeID, Info, 0.5) != EMeshResult::Ok) return false;
    UpdateConstraintsAfterSplit(Info, Constraint);
    if (Constraint.CurveID >= 0 && bReprojectConstraints && ConstraintCurves)
    {
        Mesh->SetVertex(Info.NewVertex, ConstraintCurves->NearestPoint(Constraint.CurveID, Mesh->GetVertexRef(Info.NewVertex)));
    }
    ++Stats.Splits;
    OnEdgeSplit(Info);
    if (InfoOut) *InfoOut = Info;
    return true;
}

void FRemesher::UpdateConstraintsAfterSplit(const FEdgeSplitInfo& Info, const FEdgeConstraint& Original)
{
    if (!Constraints) return;
    // New ids may be recycled ones: every new element gets its constraint written, even "none".
    Constraints->SetEdgeConstraint(Info.NewEdges.A, Original);
    Constraints->SetEdgeConstraint(Info.NewEdges.B, FEdgeConstraint());
    if (Info.NewEdges.C >= 0) Constraints->SetEdgeConstraint(Info.NewEdges.C, FEdgeConstraint());
    FVertexConstraint NewVertex;
    if (!Original.IsUnconstrained())
    {
        // A vertex on a refined (not sliding) edge stays exactly on the original segment.
        if (Original.CurveID >= 0) NewVertex.CurveID = Original.CurveID;
        else NewVertex.bFixed = NewVertex.bCannotDelete = true;
    }
    Constraints->SetVertexConstraint(Info.NewVertex, NewVertex);
}

// ---- collapse -------------------------------------------------------------------------------------

bool FRemesher::MoveTurnsNormals(int32_t VertexID, const FVector3d& NewPos, int32_t Skip) const
{
    const double MinDoubleArea = bPreventTinyTriangles ? TinyDoubleAreaThreshold(TargetLength()) : 0.0;
    const double MinDot = bPreventNormalFlips ? MinNormalDot : -2.0;
    // Each triangle may turn by the threshold, and must still face the way its ring faced: checking
    // against the old triangle alone would let many small turns add up to a fold. The ring is walked
    // twice (for its normal first) rather than through a scratch list, so that the look-ahead may ask
    // from several threads at once.
    const auto Corners = [&](int32_t Tid, FVector3d (&P)[3]) {
        const FIndex3i T = Mesh->GetTriangle(Tid);
        P[0] = Mesh->GetVertexRef(T.A);
        P[1] = Mesh->GetVertexRef(T.B);
        P[2] = Mesh->GetVertexRef(T.C);
        return T;
    };
    FVector3d RingNormal = FVector3d::Zero();
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        FVector3d P[3];
        Corners(Tid, P);
        RingNormal += AreaNormal(P[0], P[1], P[2]);
    });
    bool bTurns = false;
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        FVector3d P[3];
        const FIndex3i T = Corners(Tid, P);
        if (bTurns || (Skip >= 0 && T.Contains(Skip))) return;
        const FVector3d Old = AreaNormal(P[0], P[1], P[2]);
        P[T.IndexOf(VertexID)] = NewPos;
        const FVector3d New = AreaNormal(P[0], P[1], P[2]);
        bTurns = TurnsNormal(Old, New, MinDot, MinDoubleArea) || (bPreventNormalFlips && (New | RingNormal) <= 0);
    });
    return bTurns;
}

bool FRemesher::CollapseMakesLongEdge(int32_t Keep, int32_t Remove, const FVector3d& NewPos) const
{
    const double MaxSqr = MaxEdgeLength * MaxEdgeLength;
    bool bLong = false;
    for (int32_t V : {Keep, Remove})
    {
        Mesh->EnumerateVertexVertices(V, [&](int32_t X) {
            if (X != Keep && X != Remove && DistanceSquared(NewPos, Mesh->GetVertexRef(X)) > MaxSqr) bLong = true;
        });
    }
    return bLong;
}

bool FRemesher::PlanCollapse(int32_t EdgeID, FCollapsePlan& PlanOut) const
{
    if (!Mesh->IsEdge(EdgeID) || !CanEditEdge(EdgeID)) return false;
    const FEdgeConstraint Constraint = EdgeConstraint(EdgeID);
    if (!Constraint.CanCollapse()) return false;
    const FIndex2i V = Mesh->GetEdgeV(EdgeID);
    FVertexConstraint CA = VertexConstraint(V.A), CB = VertexConstraint(V.B);
    int32_t Keep = V.A, Remove = V.B;
    if (CB.Rank() > CA.Rank())
    {
        std::swap(Keep, Remove);
        std::swap(CA, CB);
    }
    // CA belongs to Keep and CB to Remove from here on.
    if (CB.Rank() == 2 || !CanMoveVertex(Remove)) return false;
    if (CB.Rank() == 1)
    {
        // A sliding vertex goes only along its own curve, into a neighbour on that curve.
        if (Constraint.CurveID != CB.CurveID) return false;
        if (CA.Rank() == 1 && CA.CurveID != CB.CurveID) return false;
    }
    else if (CA.Rank() == 0 && !Constraint.IsUnconstrained())
    {
        return false;
    }

    // Equal ranks meet half way (on the curve, for sliding ends); otherwise the constrained end stays.
    PlanOut.Keep = Keep;
    PlanOut.Remove = Remove;
    PlanOut.bMidpoint = CA.Rank() == CB.Rank() && !CA.bFixed && CanMoveVertex(Keep);
    PlanOut.NewPos = Mesh->GetVertex(Keep);
    if (PlanOut.bMidpoint)
    {
        PlanOut.NewPos = (Mesh->GetVertexRef(Keep) + Mesh->GetVertexRef(Remove)) * 0.5;
        if (CA.Rank() == 1 && bReprojectConstraints && ConstraintCurves) PlanOut.NewPos = ConstraintCurves->NearestPoint(CA.CurveID, PlanOut.NewPos);
    }
    return true;
}

bool FRemesher::CollapseTurnsNormals(const FCollapsePlan& Plan) const
{
    return (bPreventNormalFlips || bPreventTinyTriangles) &&
           (MoveTurnsNormals(Plan.Remove, Plan.NewPos, Plan.Keep) || (Plan.bMidpoint && MoveTurnsNormals(Plan.Keep, Plan.NewPos, Plan.Remove)));
}

bool FRemesher::ShortEdgeMayCollapse(int32_t EdgeID) const
{
    FCollapsePlan Plan;
    return PlanCollapse(EdgeID, Plan) && !CollapseMakesLongEdge(Plan.Keep, Plan.Remove, Plan.NewPos) && !CollapseTurnsNormals(Plan);
}

bool FRemesher::TryCollapseEdge(int32_t EdgeID, bool bTiny)
{
    FCollapsePlan Plan;
    if (!PlanCollapse(EdgeID, Plan)) return false;
    const int32_t Keep = Plan.Keep, Remove = Plan.Remove;
    if (!bTiny && CollapseMakesLongEdge(Keep, Remove, Plan.NewPos)) return false;
    if (CollapseTurnsNormals(Plan)) return false;

    FEdgeCollapseInfo Info;
    if (Mesh->CollapseEdge(Keep, Remove, Plan.bMidpoint ? 0.5 : 0.0, Info) != EMeshResult::Ok) return false;
    if (Plan.bMidpoint) Mesh->SetVertex(Keep, Plan.NewPos);
    UpdateConstraintsAfterCollapse(Info);
    ++Stats.Collapses;
    OnEdgeCollapse(Info);
    return true;
}

void FRemesher::UpdateConstraintsAfterCollapse(const FEdgeCollapseInfo& Info)
{
    if (!Constraints) return;
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const int32_t Removed = Info.RemovedEdges[Side], Kept = Info.KeptEdges[Side];
        if (Removed < 0) continue;
        // The folded edge keeps whichever constraint the pair had (a curve edge stays a curve edge).
        const FEdgeConstraint RemovedConstraint = Constraints->GetEdgeConstraint(Removed);
        if (!RemovedConstraint.IsUnconstrained() && Constraints->GetEdgeConstraint(Kept).IsUnconstrained())
        {
            Constraints->SetEdgeConstraint(Kept, RemovedConstraint);
        }
        Constraints->SetEdgeConstraint(Removed, FEdgeConstraint());
    }
    Constraints->SetEdgeConstraint(Info.CollapsedEdge, FEdgeConstraint());
    Constraints->SetVertexConstraint(Info.RemovedVertex, FVertexConstraint());
}

// ---- flip -----------------------------------------------------------------------------------------

bool FRemesher::EvaluateFlip(int32_t EdgeID, bool bForQuality) const
{
    if (!Mesh->IsEdge(EdgeID) || Mesh->IsBoundaryEdge(EdgeID) || !CanEditEdge(EdgeID)) return false;
    if (!EdgeConstraint(EdgeID).CanFlip()) return false;
    // Orient by the first triangle: (A, B, C), and the other is (B, A, D).
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    const FIndex3i T0 = Mesh->GetTriangle(Tris.A);
    const FIndex2i EV = Mesh->GetEdgeV(EdgeID);
    int32_t J = 0;
    while (!((T0[J] == EV.A && T0[(J + 1) % 3] == EV.B) || (T0[J] == EV.B && T0[(J + 1) % 3] == EV.A))) ++J;
    const int32_t A = T0[J], B = T0[(J + 1) % 3], C = T0[(J + 2) % 3];
    const int32_t D = Mesh->GetEdgeOpposingV(EdgeID).B == C ? Mesh->GetEdgeOpposingV(EdgeID).A : Mesh->GetEdgeOpposingV(EdgeID).B;
    if (C == D || D < 0) return false;

    const FVector3d& PA = Mesh->GetVertexRef(A);
    const FVector3d& PB = Mesh->GetVertexRef(B);
    const FVector3d& PC = Mesh->GetVertexRef(C);
    const FVector3d& PD = Mesh->GetVertexRef(D);
    if (bForQuality)
    {
        // Only pairs with a really thin triangle, and only when the thinnest angle grows.
        const double Before = std::min(MinAngleCos(PA, PB, PC), MinAngleCos(PB, PA, PD));
        if (Before < QualityFlipMinAngleCos) return false;
        if (std::min(MinAngleCos(PC, PD, PB), MinAngleCos(PD, PC, PA)) >= Before) return false;
    }
    else
    {
        const auto Valence = [&](int32_t Vid) { return Mesh->GetVtxEdgeCount(Vid); };
        const auto Target = [&](int32_t Vid) { return TargetValence(IsBoundaryVertexCached(Vid)); };
        const int32_t VA = Valence(A), VB = Valence(B), VC = Valence(C), VD = Valence(D);
        const int32_t Before = ValenceDeviation(VA, Target(A)) + ValenceDeviation(VB, Target(B)) + ValenceDeviation(VC, Target(C)) +
                               ValenceDeviation(VD, Target(D));
        const int32_t After = ValenceDeviation(VA - 1, Target(A)) + ValenceDeviation(VB - 1, Target(B)) +
                              ValenceDeviation(VC + 1, Target(C)) + ValenceDeviation(VD + 1, Target(D));
        if (After >= Before) return false;
    }
    const FVector3d Old0 = AreaNormal(PA, PB, PC), Old1 = AreaNormal(PB, PA, PD);
    const FVector3d New0 = AreaNormal(PC, PD, PB), New1 = AreaNormal(PD, PC, PA);
    const double MinDoubleArea = bPreventTinyTriangles ? TinyDoubleAreaThreshold(TargetLength()) : 0.0;
    const double MinDot = bPreventNormalFlips ? MinNormalDot : 0.0;
    // Both new triangles must keep the orientation of both old ones: this also keeps flips off creases.
    for (const FVector3d& New : {New0, New1})
    {
        if (TurnsNormal(Old0, New, MinDot, MinDoubleArea) || TurnsNormal(Old1, New, MinDot, MinDoubleArea)) return false;
    }

    return true;
}

bool FRemesher::TryFlipEdge(int32_t EdgeID, bool bForQuality)
{
    if (!EvaluateFlip(EdgeID, bForQuality)) return false;
    FEdgeFlipInfo Info;
    if (Mesh->FlipEdge(EdgeID, Info) != EMeshResult::Ok) return false;
    ++Stats.Flips;
    OnEdgeFlip(Info);
    return true;
}
} // namespace UE::Geometry
