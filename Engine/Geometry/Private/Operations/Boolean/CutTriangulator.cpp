/*
 * Triangulates one cut triangle in its plane so that the cut segments become edges. The segments
 * are first cleaned up: close points merged, segments split at points on them and at their
 * crossings. A single triangle is then refined by inserting points, improved by Delaunay flips,
 * and flipped further until the segments appear. Tris and Nbrs run in parallel and are changed
 * together by the split and flip methods, while Map redirects merged points to the one that stays.
 * Side tests use Orient2D signs, but crossing positions are rounded doubles, hence the tolerances
 * and fallbacks.
 */
#include "Operations/Boolean/CutTriangulator.h"

#include "Operations/Boolean/ExactPredicates.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace UE::Geometry
{
using BooleanPredicates::Orient2D;

namespace
{
// Both limits bound the work when rounding keeps a loop from settling. Stopping the Delaunay
// passes early costs only triangle quality, as every flip leaves a valid triangulation.
constexpr int32_t MaxDelaunayPasses = 16;
constexpr int32_t MaxCrossingPasses = 8;

// Param is returned unclamped while the distance is measured to the clamped point, so callers can
// tell a point beyond an end from one alongside. For A = (0,0), B = (4,0) and P = (5,0), Param is
// 1.25 and the distance 1. A zero-length segment gives Param 0.
double DistanceToSegment(const FVector2d& P, const FVector2d& A, const FVector2d& B, double& Param)
{
    const FVector2d D = B - A;
    const double L2 = D.X * D.X + D.Y * D.Y;
    Param = L2 > 0.0 ? ((P.X - A.X) * D.X + (P.Y - A.Y) * D.Y) / L2 : 0.0;
    const FVector2d C = A + D * std::clamp(Param, 0.0, 1.0);
    return std::sqrt((P.X - C.X) * (P.X - C.X) + (P.Y - C.Y) * (P.Y - C.Y));
}

// Cheap rejection before the exact tests: the boxes of segments PQ and UW (padded by Pad) are apart.
bool BoxesApart(const FVector2d& P, const FVector2d& Q, const FVector2d& U, const FVector2d& W, double Pad = 0.0)
{
    // The comparisons are strict, so boxes that only touch still go on to the exact tests.
    return std::max(P.X, Q.X) + Pad < std::min(U.X, W.X) || std::max(U.X, W.X) + Pad < std::min(P.X, Q.X) ||
           std::max(P.Y, Q.Y) + Pad < std::min(U.Y, W.Y) || std::max(U.Y, W.Y) + Pad < std::min(P.Y, Q.Y);
}

// The smaller id goes into the high half, so (7,3) and (3,7) give the same key and an edge is
// found from either direction.
uint64_t PairKey(int32_t A, int32_t B)
{
    return A < B ? (uint64_t(uint32_t(A)) << 32) | uint32_t(B) : (uint64_t(uint32_t(B)) << 32) | uint32_t(A);
}

// Positive when D lies inside the circle through A, B, C (counter-clockwise), scaled to be unit-free.
double InCircle(const FVector2d& A, const FVector2d& B, const FVector2d& C, const FVector2d& D)
{
    const double ADX = A.X - D.X, ADY = A.Y - D.Y, BDX = B.X - D.X, BDY = B.Y - D.Y, CDX = C.X - D.X, CDY = C.Y - D.Y;
    const double AL = ADX * ADX + ADY * ADY, BL = BDX * BDX + BDY * BDY, CL = CDX * CDX + CDY * CDY;
    const double Det = AL * (BDX * CDY - BDY * CDX) + BL * (CDX * ADY - CDY * ADX) + CL * (ADX * BDY - ADY * BDX);
    // The determinant grows with the fourth power of length and so does Scale, which lets one
    // threshold serve triangles of any size.
    const double Scale = (AL + BL + CL) * (AL + BL + CL);
    return Scale > 0.0 ? Det / Scale : 0.0;
}
} // namespace

// A point may be merged and its target redirected later, so the chain is followed until a point
// that maps to itself.
int32_t FCutTriangulator::Resolve(int32_t P) const
{
    while (Map[size_t(P)] != P) P = Map[size_t(P)];
    return P;
}

// Points 0, 1 and 2 must be the corners in counter-clockwise order, since insertion treats a
// negative orientation as outside. Returns false when some segment could not be made an edge; the
// output is filled in either case.
bool FCutTriangulator::Triangulate(const FCutTriangleInput& In, FCutTriangleOutput& Out)
{
    Points = In.Points;
    Map.resize(Points.size());
    for (size_t I = 0; I < Map.size(); ++I) Map[I] = int32_t(I);
    Tris.clear();
    Nbrs.clear();
    Constrained.clear();
    const double Extent = std::max({(Points[1] - Points[0]).Size(), (Points[2] - Points[1]).Size(), (Points[0] - Points[2]).Size()});
    // The floor relative to the longest side keeps the tolerance above zero without a merge
    // distance: a side of 10 gives at least 1e-11.
    const double Tolerance = std::max(In.MergeDistance, Extent * 1e-12);

    // Merging comes first because the segment split works on resolved points. SnapDistance must be
    // set before the crossings are split, as they are compared with it.
    MergeCloseInteriorPoints(In);
    SplitSegmentsAtPoints(In, Tolerance);
    SnapDistance = Tolerance;
    SplitCrossingSegments();

    AddTriangle({0, 1, 2}, {-1, -1, -1});
    // Edge points go in while the sides are still whole: each split looks for the undivided rest
    // of the side, which an earlier inside point landing on the border could have broken up.
    InsertBoundaryPoints(In);
    for (int32_t P : In.InteriorPoints)
        if (Resolve(P) == P) InsertInteriorPoint(P);
    // Points past the input count are the crossings made while splitting segments, and they need
    // inserting too.
    for (size_t P = In.Points.size(); P < Points.size(); ++P) InsertInteriorPoint(int32_t(P));
    SegmentSet.clear();
    // Built after all insertions, because inserting a point can map it onto a corner, and before
    // the Delaunay flips, which must leave these edges alone.
    for (const FIndex2i& S : Segments) SegmentSet.insert(PairKey(Resolve(S.A), Resolve(S.B)));
    MakeDelaunay();

    bool bAll = true;
    // RecoverSegment stands left of the && so that the remaining segments are still tried after
    // one has failed.
    for (const FIndex2i& S : Segments) bAll = RecoverSegment(S) && bAll;

    Out.Triangles.clear();
    for (const FTri& T : Tris) Out.Triangles.push_back(FIndex3i(T[0], T[1], T[2]));
    Out.SegmentEdges = Constrained;
    Out.NewPoints.assign(Points.begin() + std::ptrdiff_t(In.Points.size()), Points.end());
    Out.PointMap.resize(In.Points.size());
    for (size_t I = 0; I < In.Points.size(); ++I) Out.PointMap[I] = Resolve(int32_t(I));
    Out.bAllSegmentsRecovered = bAll;
    return bAll;
}

void FCutTriangulator::MergeCloseInteriorPoints(const FCutTriangleInput& In)
{
    // Only inside points move: a point on an edge must stay, or the neighbour across would keep it alone.
    if (In.MergeDistance <= 0.0) return;
    // Points that are not inside points start as seen and can be merged into at once; an inside
    // point becomes a target only after its own turn. If 5 and 6 are close and listed in that
    // order, 6 maps to 5 and never the reverse, so no cycle can form.
    std::vector<bool> bSeen(Points.size(), true);
    for (int32_t P : In.InteriorPoints) bSeen[size_t(P)] = false;
    for (int32_t P : In.InteriorPoints)
    {
        for (int32_t Q = 0; Q < int32_t(Points.size()); ++Q)
        {
            // Only a point that still stands for itself is a target. The first one within reach is
            // taken, not the nearest.
            if (Q == P || !bSeen[size_t(Q)] || Resolve(Q) != Q) continue;
            if ((Points[size_t(P)] - Points[size_t(Q)]).Size() <= In.MergeDistance)
            {
                Map[size_t(P)] = Q;
                break;
            }
        }
        bSeen[size_t(P)] = true;
    }
}

void FCutTriangulator::SplitSegmentsAtPoints(const FCutTriangleInput& In, double Tolerance)
{
    Segments.clear();
    for (const FIndex2i& Raw : In.Segments)
    {
        const int32_t A = Resolve(Raw.A), B = Resolve(Raw.B);
        // Both ends merged into one point, so nothing is left to recover.
        if (A == B) continue;
        std::vector<std::pair<double, int32_t>> OnSegment;
        for (int32_t X = 0; X < int32_t(Points.size()); ++X)
        {
            if (X == A || X == B || Resolve(X) != X) continue;
            if (BoxesApart(Points[size_t(A)], Points[size_t(B)], Points[size_t(X)], Points[size_t(X)], Tolerance)) continue;
            double Param = 0.0;
            const double Distance = DistanceToSegment(Points[size_t(X)], Points[size_t(A)], Points[size_t(B)], Param);
            // The exact test adds points precisely on the line that the rounded distance might
            // miss. Param strictly between 0 and 1 then rules out points at or beyond the ends.
            const bool bOn = Distance <= Tolerance || Orient2D(Points[size_t(A)], Points[size_t(B)], Points[size_t(X)]) == 0;
            if (bOn && Param > 0.0 && Param < 1.0) OnSegment.push_back({Param, X});
        }
        // Sorting by Param puts the points in order along the segment: X at 0.25 and Y at 0.75
        // turn A-B into A-X, X-Y and Y-B.
        std::sort(OnSegment.begin(), OnSegment.end());
        int32_t Prev = A;
        for (const auto& [Param, X] : OnSegment)
        {
            Segments.push_back(FIndex2i(Prev, X));
            Prev = X;
        }
        Segments.push_back(FIndex2i(Prev, B));
    }
    // The same piece of cut can come from two neighbouring triangles of the other surface.
    for (FIndex2i& S : Segments)
        if (S.A > S.B) std::swap(S.A, S.B);
    // std::unique removes only neighbouring repeats, so equal pairs, now in the same direction,
    // must be brought together first.
    std::sort(Segments.begin(), Segments.end(), [](const FIndex2i& L, const FIndex2i& R) { return L.A != R.A ? L.A < R.A : L.B < R.B; });
    Segments.erase(std::unique(Segments.begin(), Segments.end()), Segments.end());
}

// True only if each segment has its ends strictly on opposite sides of the other. A shared end or
// a touch gives a zero sign and counts as no crossing.
bool FCutTriangulator::CrossesProperly(int32_t P, int32_t Q, int32_t U, int32_t W) const
{
    const FVector2d &PP = Points[size_t(P)], &PQ = Points[size_t(Q)], &PU = Points[size_t(U)], &PW = Points[size_t(W)];
    if (BoxesApart(PP, PQ, PU, PW)) return false;
    return Orient2D(PP, PQ, PU) * Orient2D(PP, PQ, PW) < 0 && Orient2D(PU, PW, PP) * Orient2D(PU, PW, PQ) < 0;
}

void FCutTriangulator::SplitCrossingSegments()
{
    // Each pass splits every crossing it meets; pieces made in a pass are checked in the next. Pairs
    // are swept in order of their left ends so that only segments overlapping in X are compared.
    for (int32_t Pass = 0; Pass < MaxCrossingPasses; ++Pass)
    {
        bool bSplit = false;
        // Count is fixed for the pass; pieces appended below lie beyond it and wait for the next
        // one.
        const size_t Count = Segments.size();
        std::vector<std::pair<double, size_t>> ByLeft(Count);
        for (size_t I = 0; I < Count; ++I)
            ByLeft[I] = {std::min(Points[size_t(Segments[I].A)].X, Points[size_t(Segments[I].B)].X), I};
        std::sort(ByLeft.begin(), ByLeft.end());
        for (size_t Pos = 0; Pos < Count; ++Pos)
        {
            const size_t I = ByLeft[Pos].second;
            for (size_t Next = Pos + 1; Next < Count; ++Next)
            {
                // S is read again for each partner because a split further down may have shortened
                // segment I.
                const FIndex2i S = Segments[I];
                const double Right = std::max(Points[size_t(S.A)].X, Points[size_t(S.B)].X);
                // Left ends are sorted, so no later entry can overlap in X either.
                if (ByLeft[Next].first > Right) break;
                const size_t J = ByLeft[Next].second;
                const FIndex2i T = Segments[J];
                if (S.A == T.A || S.A == T.B || S.B == T.A || S.B == T.B) continue;
                if (!CrossesProperly(S.A, S.B, T.A, T.B)) continue;
                const FVector2d P = Points[size_t(S.A)], D = Points[size_t(S.B)] - P;
                const FVector2d Q = Points[size_t(T.A)], E = Points[size_t(T.B)] - Q;
                const double Denom = D.X * E.Y - D.Y * E.X;
                // The parameter along S comes from two cross products. For (0,0)-(4,4) and
                // (0,2)-(2,0) it is -4 / -16 = 0.25, which gives the crossing (1,1).
                const double Param = Denom != 0.0 ? ((Q.X - P.X) * E.Y - (Q.Y - P.Y) * E.X) / Denom : 0.5;
                const FVector2d Crossing = P + D * std::clamp(Param, 0.0, 1.0);
                // A crossing that rounds onto an end of either segment is that end: split the other there.
                int32_t Near = -1;
                for (const int32_t End : {S.A, S.B, T.A, T.B})
                    if ((Points[size_t(End)] - Crossing).Size() <= SnapDistance) Near = End;
                if (Near >= 0)
                {
                    // An end of S splits T, and an end of T splits S; the segment that owns the
                    // end stays whole.
                    const bool bOnS = Near == S.A || Near == S.B;
                    const size_t Split = bOnS ? J : I;
                    const FIndex2i Other = Segments[Split];
                    Segments[Split] = FIndex2i(Other.A, Near);
                    Segments.push_back(FIndex2i(Near, Other.B));
                    bSplit = true;
                    continue;
                }
                const int32_t X = int32_t(Points.size());
                Points.push_back(Crossing);
                // Map grows with Points, so the new point resolves to itself.
                Map.push_back(X);
                Segments[I] = FIndex2i(S.A, X);
                Segments[J] = FIndex2i(T.A, X);
                // S and T are copies, so their far ends are still valid although the entries were
                // overwritten and the vector may reallocate.
                Segments.push_back(FIndex2i(X, S.B));
                Segments.push_back(FIndex2i(X, T.B));
                bSplit = true;
            }
        }
        // The point count is checked between passes and stops a run in which splitting keeps
        // producing new crossings.
        if (!bSplit || Points.size() > 65536) return;
    }
}

int32_t FCutTriangulator::AddTriangle(const FTri& V, const FTri& N)
{
    Tris.push_back(V);
    Nbrs.push_back(N);
    return int32_t(Tris.size()) - 1;
}

// Shifts corners and neighbours together, so the chosen edge lands in slot 0 and the winding is
// unchanged: (a, b, c) with index 1 becomes (b, c, a).
void FCutTriangulator::Rotate(int32_t T, int32_t EdgeIndex)
{
    FTri& V = Tris[size_t(T)];
    FTri& N = Nbrs[size_t(T)];
    std::rotate(V.begin(), V.begin() + EdgeIndex, V.end());
    std::rotate(N.begin(), N.begin() + EdgeIndex, N.end());
}

void FCutTriangulator::ReplaceNeighbour(int32_t T, int32_t Old, int32_t New)
{
    if (T < 0) return;
    for (int32_t& N : Nbrs[size_t(T)])
        if (N == Old) N = New;
}

// With all triangles wound alike, a directed edge belongs to at most one of them, and its twin
// runs the other way. EdgeIndex is left unset when -1 is returned.
int32_t FCutTriangulator::FindDirectedEdge(int32_t U, int32_t W, int32_t& EdgeIndex) const
{
    for (size_t T = 0; T < Tris.size(); ++T)
        for (int32_t I = 0; I < 3; ++I)
            if (Tris[T][size_t(I)] == U && Tris[T][size_t((I + 1) % 3)] == W)
            {
                EdgeIndex = I;
                return int32_t(T);
            }
    return -1;
}

// (a, b, c) becomes (a, P, c) and (P, b, c). The triangle formerly across b-c must be told about
// T2, or later walks and flips would step into the wrong triangle.
void FCutTriangulator::SplitBoundaryEdge(int32_t T, int32_t EdgeIndex, int32_t P)
{
    Rotate(T, EdgeIndex);
    const FTri V = Tris[size_t(T)], N = Nbrs[size_t(T)];
    const int32_t T2 = AddTriangle({P, V[1], V[2]}, {-1, N[1], T});
    Tris[size_t(T)] = {V[0], P, V[2]};
    Nbrs[size_t(T)] = {-1, T2, N[2]};
    ReplaceNeighbour(N[1], T, T2);
}

void FCutTriangulator::SplitInteriorEdge(int32_t T, int32_t EdgeIndex, int32_t P)
{
    Rotate(T, EdgeIndex);
    const int32_t U = Nbrs[size_t(T)][0];
    // With no triangle on the far side, the point lies on the border and a two-way split is
    // enough.
    if (U < 0)
    {
        SplitBoundaryEdge(T, 0, P);
        return;
    }
    const FTri TV = Tris[size_t(T)], TN = Nbrs[size_t(T)];
    int32_t UEdge = 0;
    for (int32_t I = 0; I < 3; ++I)
        if (Nbrs[size_t(U)][size_t(I)] == T) UEdge = I;
    Rotate(U, UEdge);
    const FTri UV = Tris[size_t(U)], UN = Nbrs[size_t(U)];
    // T = (a, b, c), U = (b, a, d)
    const int32_t A = TV[0], B = TV[1], C = TV[2], D = UV[2];
    // T keeps (A, P, C) and U keeps (B, P, D), while the new T2 and U2 take the halves at B and A.
    // The old corners were copied beforehand because adding triangles can move the storage.
    const int32_t T2 = AddTriangle({P, B, C}, {U, TN[1], T});
    const int32_t U2 = AddTriangle({P, A, D}, {T, UN[1], U});
    Tris[size_t(T)] = {A, P, C};
    Nbrs[size_t(T)] = {U2, T2, TN[2]};
    Tris[size_t(U)] = {B, P, D};
    Nbrs[size_t(U)] = {T2, U2, UN[2]};
    ReplaceNeighbour(TN[1], T, T2);
    ReplaceNeighbour(UN[1], U, U2);
}

void FCutTriangulator::SplitTriangle(int32_t T, int32_t P)
{
    const FTri V = Tris[size_t(T)], N = Nbrs[size_t(T)];
    // The new triangles name each other as neighbours, so both indices are worked out before
    // either is added.
    const int32_t T1 = int32_t(Tris.size()), T2 = T1 + 1;
    AddTriangle({V[1], V[2], P}, {N[1], T2, T});
    AddTriangle({V[2], V[0], P}, {N[2], T, T1});
    Tris[size_t(T)] = {V[0], V[1], P};
    Nbrs[size_t(T)] = {N[0], T1, T2};
    ReplaceNeighbour(N[1], T, T1);
    ReplaceNeighbour(N[2], T, T2);
}

// Replaces the shared edge A-B by C-D. The edge must have a triangle on both sides and the four
// corners must form a strictly convex quad, which the callers check; otherwise a triangle would
// turn over.
void FCutTriangulator::Flip(int32_t T, int32_t EdgeIndex)
{
    Rotate(T, EdgeIndex);
    const int32_t U = Nbrs[size_t(T)][0];
    int32_t UEdge = 0;
    for (int32_t I = 0; I < 3; ++I)
        if (Nbrs[size_t(U)][size_t(I)] == T) UEdge = I;
    Rotate(U, UEdge);
    const FTri TV = Tris[size_t(T)], TN = Nbrs[size_t(T)], UV = Tris[size_t(U)], UN = Nbrs[size_t(U)];
    const int32_t A = TV[0], B = TV[1], C = TV[2], D = UV[2];
    Tris[size_t(T)] = {C, A, D};
    Nbrs[size_t(T)] = {TN[2], UN[1], U};
    Tris[size_t(U)] = {D, B, C};
    Nbrs[size_t(U)] = {UN[2], TN[1], T};
    // B-C moves from T to U and A-D from U to T, so the triangles outside those two edges need
    // their links changed. The other two outer edges stay with their triangle.
    ReplaceNeighbour(TN[1], T, U);
    ReplaceNeighbour(UN[1], U, T);
}

// EdgePoints[K] must run from corner K towards the next one. Points 5 and 6 on the side 0-1 split
// it into 0-5 and 5-1, then 5-1 into 5-6 and 6-1.
void FCutTriangulator::InsertBoundaryPoints(const FCutTriangleInput& In)
{
    for (int32_t K = 0; K < 3; ++K)
    {
        int32_t Prev = K;
        const int32_t End = (K + 1) % 3;
        for (int32_t P : In.EdgePoints[K])
        {
            int32_t EdgeIndex = 0;
            const int32_t T = FindDirectedEdge(Prev, End, EdgeIndex);
            if (T < 0) continue;
            SplitBoundaryEdge(T, EdgeIndex, P);
            Prev = P;
        }
    }
}

void FCutTriangulator::InsertInteriorPoint(int32_t P)
{
    const FVector2d& X = Points[size_t(P)];
    for (size_t T = 0; T < Tris.size(); ++T)
    {
        const FTri& V = Tris[T];
        const FVector2d &P0 = Points[size_t(V[0])], &P1 = Points[size_t(V[1])], &P2 = Points[size_t(V[2])];
        if (X.X < std::min({P0.X, P1.X, P2.X}) || X.X > std::max({P0.X, P1.X, P2.X}) || X.Y < std::min({P0.Y, P1.Y, P2.Y}) ||
            X.Y > std::max({P0.Y, P1.Y, P2.Y}))
            continue;
        // With no negative sign the point is in this triangle. The number of zeros then tells
        // where: none is inside, one is on that edge, two is on the corner those edges share.
        int O[3];
        for (int32_t I = 0; I < 3; ++I) O[I] = Orient2D(Points[size_t(V[size_t(I)])], Points[size_t(V[size_t((I + 1) % 3)])], X);
        if (O[0] < 0 || O[1] < 0 || O[2] < 0) continue;
        const int Zeros = (O[0] == 0) + (O[1] == 0) + (O[2] == 0);
        if (Zeros == 0) SplitTriangle(int32_t(T), P);
        else if (Zeros == 1) SplitInteriorEdge(int32_t(T), O[0] == 0 ? 0 : (O[1] == 0 ? 1 : 2), P);
        else Map[size_t(P)] = O[0] == 0 && O[1] == 0 ? V[1] : (O[1] == 0 && O[2] == 0 ? V[2] : V[0]);
        return;
    }
    // Rounding can put a point a hair outside every triangle: take the one it is least outside of.
    int32_t Best = -1;
    double BestScore = -1e300;
    for (size_t T = 0; T < Tris.size(); ++T)
    {
        double Score = 0.0;
        for (int32_t I = 0; I < 3; ++I)
        {
            const FVector2d &A = Points[size_t(Tris[T][size_t(I)])], &B = Points[size_t(Tris[T][size_t((I + 1) % 3)])];
            // Sums twice the area by which the point lies outside each edge, so 0 means inside and
            // the score nearest zero wins: -0.2 beats -0.5.
            Score += std::min(0.0, (B.X - A.X) * (X.Y - A.Y) - (B.Y - A.Y) * (X.X - A.X));
        }
        if (Score > BestScore)
        {
            BestScore = Score;
            Best = int32_t(T);
        }
    }
    if (Best >= 0) SplitTriangle(Best, P);
}

bool FCutTriangulator::IsConstrained(int32_t A, int32_t B) const { return SegmentSet.count(PairKey(A, B)) > 0; }

void FCutTriangulator::MakeDelaunay()
{
    for (int32_t Pass = 0; Pass < MaxDelaunayPasses; ++Pass)
    {
        bool bFlipped = false;
        for (int32_t T = 0; T < int32_t(Tris.size()); ++T)
        {
            for (int32_t I = 0; I < 3; ++I)
            {
                const int32_t U = Nbrs[size_t(T)][size_t(I)];
                if (U < 0) continue;
                const int32_t A = Tris[size_t(T)][size_t(I)], B = Tris[size_t(T)][size_t((I + 1) % 3)], C = Tris[size_t(T)][size_t((I + 2) % 3)];
                // A wanted segment that is already an edge stays, even where a flip would give
                // better triangles.
                if (IsConstrained(A, B)) continue;
                int32_t D = -1;
                for (int32_t K = 0; K < 3; ++K)
                    if (Tris[size_t(U)][size_t(K)] != A && Tris[size_t(U)][size_t(K)] != B) D = Tris[size_t(U)][size_t(K)];
                // The small positive threshold leaves four points on nearly one circle alone;
                // either diagonal would do there, and rounding could flip them back and forth.
                if (InCircle(Points[size_t(A)], Points[size_t(B)], Points[size_t(C)], Points[size_t(D)]) <= 1e-12) continue;
                // The diagonals cross properly only in a strictly convex quad, the one case in
                // which the flip is valid.
                if (!CrossesProperly(A, B, C, D)) continue;
                Flip(T, I);
                bFlipped = true;
                // The flip has changed the corners of T, so its other edges wait for the next
                // pass.
                break;
            }
        }
        if (!bFlipped) return;
    }
}

// Gathers the edges that PQ crosses, in order from P. True with nothing gathered means that PQ is
// already an edge; false means the walk failed, and Out may then hold a partial list.
bool FCutTriangulator::WalkCrossedEdges(int32_t P, int32_t Q, std::deque<FIndex2i>& Out) const
{
    // From the triangle at P that PQ leaves through, step across each crossed edge until Q.
    int32_t T = -1, Entry = -1;
    for (size_t Candidate = 0; Candidate < Tris.size() && T < 0; ++Candidate)
        for (int32_t I = 0; I < 3; ++I)
            if (Tris[Candidate][size_t(I)] == P)
            {
                const int32_t U = Tris[Candidate][size_t((I + 1) % 3)], W = Tris[Candidate][size_t((I + 2) % 3)];
                if (U == Q || W == Q) return true; // already an edge
                if (CrossesProperly(P, Q, U, W))
                {
                    T = int32_t(Candidate);
                    Entry = (I + 1) % 3;
                }
            }
    const FVector2d &PP = Points[size_t(P)], &PQ = Points[size_t(Q)];
    // The step limit ends the walk even if rounding were to send it round in a circle.
    for (size_t Steps = 0; T >= 0 && Steps <= Tris.size(); ++Steps)
    {
        const int32_t U = Tris[size_t(T)][size_t(Entry)], W = Tris[size_t(T)][size_t((Entry + 1) % 3)];
        // The smaller id goes first, the same form the full search uses.
        Out.push_back(FIndex2i(std::min(U, W), std::max(U, W)));
        const int32_t Next = Nbrs[size_t(T)][size_t(Entry)];
        if (Next < 0) return false;
        int32_t Back = 0;
        for (int32_t K = 0; K < 3; ++K)
            if (Nbrs[size_t(Next)][size_t(K)] == T) Back = K;
        const int32_t Opposite = Tris[size_t(Next)][size_t((Back + 2) % 3)];
        if (Opposite == Q) return true;
        // A corner exactly on PQ leaves no single edge to step across, so the walk gives up here.
        const int Side = Orient2D(PP, PQ, Points[size_t(Opposite)]);
        if (Side == 0) return false; // through a point: left to the full search
        // Next = (W, U, Opposite) from its entry edge; PQ leaves through the edge on the far side of Opposite.
        const int32_t EdgeUO = (Back + 1) % 3, EdgeOW = (Back + 2) % 3;
        const int32_t A = Tris[size_t(Next)][size_t(EdgeUO)], B = Tris[size_t(Next)][size_t((EdgeUO + 1) % 3)];
        Entry = CrossesProperly(P, Q, A, B) ? EdgeUO : EdgeOW;
        T = Next;
    }
    return false;
}

// Flips away the edges that cross the segment until it is an edge itself. A segment whose ends
// resolved to one point counts as recovered but adds no edge to Constrained.
bool FCutTriangulator::RecoverSegment(const FIndex2i& Segment)
{
    const int32_t P = Resolve(Segment.A), Q = Resolve(Segment.B);
    if (P == Q) return true;
    auto HasEdge = [&]() {
        int32_t EdgeIndex;
        return FindDirectedEdge(P, Q, EdgeIndex) >= 0 || FindDirectedEdge(Q, P, EdgeIndex) >= 0;
    };
    std::deque<FIndex2i> Crossing;
    if (!WalkCrossedEdges(P, Q, Crossing))
    {
        // The walk may have stopped halfway, so its partial list is dropped before all edges are
        // searched.
        Crossing.clear();
        for (const FTri& V : Tris)
            for (int32_t I = 0; I < 3; ++I)
            {
                const int32_t U = V[size_t(I)], W = V[size_t((I + 1) % 3)];
                // An inner edge shows up once in each direction; U < W takes it once.
                if (U < W && CrossesProperly(P, Q, U, W)) Crossing.push_back(FIndex2i(U, W));
            }
    }
    // Edges can go back into the queue, so the number of rounds is limited: 3 crossed edges allow
    // 64 + 16 * 9 = 208.
    int32_t Budget = 64 + 16 * int32_t(Crossing.size() * Crossing.size());
    while (!Crossing.empty() && Budget-- > 0)
    {
        const FIndex2i E = Crossing.front();
        Crossing.pop_front();
        int32_t EdgeIndex = 0;
        // The stored pair has no direction, so both are tried. A pair that is no longer an edge,
        // or lies on the border, is passed over.
        const int32_t T = FindDirectedEdge(E.A, E.B, EdgeIndex) >= 0 ? FindDirectedEdge(E.A, E.B, EdgeIndex) : FindDirectedEdge(E.B, E.A, EdgeIndex);
        if (T < 0 || Nbrs[size_t(T)][size_t(EdgeIndex)] < 0) continue;
        const int32_t U = Nbrs[size_t(T)][size_t(EdgeIndex)];
        const int32_t A = Tris[size_t(T)][size_t(EdgeIndex)], B = Tris[size_t(T)][size_t((EdgeIndex + 1) % 3)], C = Tris[size_t(T)][size_t((EdgeIndex + 2) % 3)];
        int32_t D = -1;
        for (int32_t K = 0; K < 3; ++K)
            if (Tris[size_t(U)][size_t(K)] != A && Tris[size_t(U)][size_t(K)] != B) D = Tris[size_t(U)][size_t(K)];
        if (!CrossesProperly(A, B, C, D))
        {
            Crossing.push_back(E); // not convex yet: another flip first
            continue;
        }
        Flip(T, EdgeIndex);
        // The new diagonal may still cross the segment and then has to be flipped again later. One
        // that ends at P or Q does not cross it and leaves the queue for good.
        if (CrossesProperly(P, Q, C, D)) Crossing.push_back(FIndex2i(std::min(C, D), std::max(C, D)));
    }
    // Success is read from the triangles, not from the queue, which can also run dry or exceed its
    // budget without producing the edge.
    if (!HasEdge()) return false;
    Constrained.push_back(FIndex2i(P, Q));
    return true;
}
} // namespace UE::Geometry
