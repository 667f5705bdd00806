/*
 * Triangulates one outer loop with holes by ear clipping. Each hole is first spliced into the
 * outer outline through a pair of coincident bridge edges, which leaves a single closed index
 * list, and the ears of that list are then cut off one at a time. Polygon holds indices into the
 * caller's points, while Prev and Next link positions in Polygon, so the two kinds of index must
 * not be mixed. Triangulate sets the members that the other methods read, so it has to run first.
 */
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace UE::Geometry
{
namespace
{
// Accepts either winding, because the triangle Bridge builds can turn either way: the point is
// outside only when the edge tests have mixed signs, and a zero goes with either sign. For A(0,0),
// B(4,0), C(0,4), the point (1,1) gives 4, 8 and 4 and is inside, while (5,5) gives 20 and -24 and
// is not.
bool InsideOrOn(const FVector2d& A, const FVector2d& B, const FVector2d& C, const FVector2d& P)
{
    const double D1 = (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
    const double D2 = (C.X - B.X) * (P.Y - B.Y) - (C.Y - B.Y) * (P.X - B.X);
    const double D3 = (A.X - C.X) * (P.Y - C.Y) - (A.Y - C.Y) * (P.X - C.X);
    const bool bNeg = D1 < 0 || D2 < 0 || D3 < 0;
    const bool bPos = D1 > 0 || D2 > 0 || D3 > 0;
    return !(bNeg && bPos);
}
} // namespace

bool FPolygonWithHolesTriangulator::Triangulate(const std::vector<FVector2d>& InPoints, const std::vector<int32_t>& InLoopStarts, int32_t OuterLoop,
                                                double InAreaEpsilon, std::vector<FIndex3i>& TrianglesOut)
{
    Points = &InPoints;
    LoopStarts = &InLoopStarts;
    AreaEpsilon = InAreaEpsilon;
    // Checked before any offset is used, as the steps below index Points through the loops without
    // further tests.
    if (!IsValidLayout(OuterLoop)) return false;
    // Clipping runs on a counter-clockwise outline; a clockwise one is walked backwards and its
    // triangles turned back at the end.
    const bool bOuterClockwise = IsClockwise(OuterLoop);
    Polygon.clear();
    for (int32_t P = LoopBegin(OuterLoop); P < LoopEnd(OuterLoop); ++P) Polygon.push_back(P);
    if (bOuterClockwise) std::reverse(Polygon.begin(), Polygon.end());
    Holes.clear();
    for (int32_t Loop = 0; Loop + 1 < int32_t(InLoopStarts.size()); ++Loop)
    {
        // A hole with fewer than three points encloses nothing and is left out.
        if (Loop != OuterLoop && LoopEnd(Loop) - LoopBegin(Loop) >= 3) Holes.push_back(Loop);
    }
    // Rightmost holes first, so that a later bridge can pass over an earlier hole's bridge.
    std::sort(Holes.begin(), Holes.end(), [&](int32_t A, int32_t B) { return MaxX(A) > MaxX(B); });
    for (int32_t Hole : Holes)
    {
        if (!Bridge(Hole)) return false;
    }
    // The caller's list may already hold triangles; only those appended from here on get their
    // winding turned.
    const size_t FirstNew = TrianglesOut.size();
    const bool bClipped = ClipEars(TrianglesOut);
    if (bOuterClockwise)
    {
        for (size_t T = FirstNew; T < TrianglesOut.size(); ++T) std::swap(TrianglesOut[T].B, TrianglesOut[T].C);
    }
    return bClipped;
}

// Loop L covers the points from LoopStarts[L] up to, but not including, LoopStarts[L + 1], so {0,
// 4, 7} describes two loops of four and three points. The offsets must not be negative, decrease
// or run past Points, and the outer loop needs three points.
bool FPolygonWithHolesTriangulator::IsValidLayout(int32_t OuterLoop) const
{
    const size_t LoopCount = LoopStarts->empty() ? 0 : LoopStarts->size() - 1;
    if (OuterLoop < 0 || size_t(OuterLoop) >= LoopCount || (*LoopStarts)[0] < 0) return false;
    for (size_t L = 0; L < LoopCount; ++L)
    {
        if ((*LoopStarts)[L] > (*LoopStarts)[L + 1]) return false;
    }
    return int64_t((*LoopStarts)[LoopCount]) <= int64_t(Points->size()) && LoopEnd(OuterLoop) - LoopBegin(OuterLoop) >= 3;
}

// Uses the sign of the shoelace sum, which is twice the signed area; a loop with zero area counts
// as counter-clockwise.
bool FPolygonWithHolesTriangulator::IsClockwise(int32_t Loop) const
{
    double DoubleArea = 0;
    const int32_t First = LoopBegin(Loop), End = LoopEnd(Loop);
    for (int32_t P = First; P < End; ++P)
    {
        const FVector2d& A = (*Points)[size_t(P)];
        const FVector2d& B = (*Points)[size_t(P + 1 < End ? P + 1 : First)];
        DoubleArea += A.X * B.Y - B.X * A.Y;
    }
    return DoubleArea < 0;
}

// Twice the signed area of ABC, positive when the corner at B turns left: (0,0), (1,0), (0,1)
// gives 1. AreaEpsilon is compared with this doubled value.
double FPolygonWithHolesTriangulator::Cross(int32_t A, int32_t B, int32_t C) const
{
    const FVector2d& PA = (*Points)[size_t(A)];
    const FVector2d& PB = (*Points)[size_t(B)];
    const FVector2d& PC = (*Points)[size_t(C)];
    return (PB.X - PA.X) * (PC.Y - PA.Y) - (PB.Y - PA.Y) * (PC.X - PA.X);
}

double FPolygonWithHolesTriangulator::MaxX(int32_t Loop) const
{
    double X = -HUGE_VAL;
    for (int32_t P = LoopBegin(Loop); P < LoopEnd(Loop); ++P) X = std::max(X, (*Points)[size_t(P)].X);
    return X;
}

bool FPolygonWithHolesTriangulator::SamePoint(int32_t A, int32_t B) const
{
    return A == B || (*Points)[size_t(A)] == (*Points)[size_t(B)];
}

// Starts at the hole's rightmost point M, finds the outline edge that a ray towards +X meets
// first, and joins M to an outline corner it can see. Fails when the ray meets no edge, as for a
// hole lying to the right of the outline. Holes bridged earlier are already part of Polygon, so
// their edges can be met too.
bool FPolygonWithHolesTriangulator::Bridge(int32_t HoleLoop)
{
    const int32_t HoleFirst = LoopBegin(HoleLoop), HoleSize = LoopEnd(HoleLoop) - HoleFirst;
    int32_t HoleStart = 0;
    for (int32_t I = 1; I < HoleSize; ++I)
    {
        if ((*Points)[size_t(HoleFirst + I)].X > (*Points)[size_t(HoleFirst + HoleStart)].X) HoleStart = I;
    }
    const FVector2d M = (*Points)[size_t(HoleFirst + HoleStart)];
    // Nearest polygon edge crossed by the ray from M towards +X, seen from its inner side: the outer
    // loop runs counter-clockwise, so such edges go up.
    double BestX = HUGE_VAL;
    size_t BestEdge = SIZE_MAX;
    const size_t N = Polygon.size();
    for (size_t I = 0; I < N; ++I)
    {
        const FVector2d& A = (*Points)[size_t(Polygon[I])];
        const FVector2d& B = (*Points)[size_t(Polygon[(I + 1) % N])];
        if (!(A.Y < B.Y) || M.Y < A.Y || M.Y > B.Y) continue;
        // The strict test on Y keeps this divisor positive and skips level edges. With A(4,0),
        // B(6,4) and M.Y = 1 the crossing is at 4 + 1 * 2 / 4 = 4.5.
        const double X = A.X + (M.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y);
        if (X < M.X || X >= BestX) continue;
        BestX = X;
        BestEdge = I;
    }
    if (BestEdge == SIZE_MAX) return false;
    // First candidate is the edge's end with the larger X, since the other end may lie to the left
    // of M.
    size_t Visible = (*Points)[size_t(Polygon[BestEdge])].X > (*Points)[size_t(Polygon[(BestEdge + 1) % N])].X ? BestEdge : (BestEdge + 1) % N;
    const FVector2d I(BestX, M.Y);
    // Copied once, because Visible may change in the loop while the tested triangle has to stay
    // the same.
    const FVector2d P = (*Points)[size_t(Polygon[Visible])];
    // A reflex point inside triangle (M, I, P) would hide P: take the one closest in angle to the ray.
    double BestTan = HUGE_VAL;
    for (size_t K = 0; K < N; ++K)
    {
        const FVector2d& Q = (*Points)[size_t(Polygon[K])];
        if (Q == P || Q.X < M.X) continue;
        const bool bReflex = Cross(Polygon[(K + N - 1) % N], Polygon[K], Polygon[(K + 1) % N]) <= 0;
        if (!bReflex || !InsideOrOn(M, I, P, Q)) continue;
        // Height over distance along the ray: a point 4 across and 1 up scores 0.25. The lower
        // limit avoids dividing by zero for a point straight above or below M.
        const double Tan = std::abs(Q.Y - M.Y) / std::max(Q.X - M.X, 1e-300);
        if (Tan < BestTan)
        {
            BestTan = Tan;
            Visible = K;
        }
    }
    // The hole joins the outline clockwise, whichever way it was given.
    const int32_t Step = IsClockwise(HoleLoop) ? 1 : HoleSize - 1;
    Splice.clear();
    // K includes HoleSize so that the start point comes twice, and the outline corner is repeated
    // after it; these repeats form the way back along the bridge. Corner 2 joined to hole points
    // 5, 6, 7, 4 yields 2, 5, 6, 7, 4, 5, 2. The 64-bit product keeps K * Step from overflowing.
    for (int32_t K = 0; K <= HoleSize; ++K) Splice.push_back(HoleFirst + int32_t((int64_t(HoleStart) + int64_t(K) * Step) % HoleSize));
    Splice.push_back(Polygon[Visible]);
    Polygon.insert(Polygon.begin() + std::ptrdiff_t(Visible) + 1, Splice.begin(), Splice.end());
    return true;
}

// An ear is a corner that turns left by more than AreaEpsilon and whose triangle holds no other
// remaining outline point.
bool FPolygonWithHolesTriangulator::IsEar(int32_t Node) const
{
    const int32_t A = Polygon[size_t(Prev[size_t(Node)])], B = Polygon[size_t(Node)], C = Polygon[size_t(Next[size_t(Node)])];
    if (Cross(A, B, C) <= AreaEpsilon) return false;
    const FVector2d& PA = (*Points)[size_t(A)];
    const FVector2d& PB = (*Points)[size_t(B)];
    const FVector2d& PC = (*Points)[size_t(C)];
    const double MinX = std::min({PA.X, PB.X, PC.X}), MaxXValue = std::max({PA.X, PB.X, PC.X});
    const double MinY = std::min({PA.Y, PB.Y, PC.Y}), MaxY = std::max({PA.Y, PB.Y, PC.Y});
    for (int32_t K = Next[size_t(Next[size_t(Node)])]; K != Prev[size_t(Node)]; K = Next[size_t(K)])
    {
        const int32_t Q = Polygon[size_t(K)];
        const FVector2d& PQ = (*Points)[size_t(Q)];
        if (PQ.X < MinX || PQ.X > MaxXValue || PQ.Y < MinY || PQ.Y > MaxY) continue;
        // Bridge ends occur twice in the outline at the same place; without this skip the twin
        // would count as lying on the triangle and block the ear.
        if (SamePoint(Q, A) || SamePoint(Q, B) || SamePoint(Q, C)) continue;
        if (InsideOrOn(PA, PB, PC, PQ)) return false;
    }
    return true;
}

// Cuts ears until three corners remain, then treats that last triangle separately. Triangles found
// before a failure stay in TrianglesOut.
bool FPolygonWithHolesTriangulator::ClipEars(std::vector<FIndex3i>& TrianglesOut)
{
    const int32_t N = int32_t(Polygon.size());
    if (N < 3) return false;
    const size_t FirstNew = TrianglesOut.size();
    Prev.resize(size_t(N));
    Next.resize(size_t(N));
    for (int32_t I = 0; I < N; ++I)
    {
        Prev[size_t(I)] = (I + N - 1) % N;
        Next[size_t(I)] = (I + 1) % N;
    }
    int32_t Remaining = N, Node = 0, Misses = 0;
    while (Remaining > 3)
    {
        // A repeated point adds no area; dropping it keeps the corners around it clippable.
        if (SamePoint(Polygon[size_t(Node)], Polygon[size_t(Next[size_t(Node)])]))
        {
            Next[size_t(Prev[size_t(Node)])] = Next[size_t(Node)];
            Prev[size_t(Next[size_t(Node)])] = Prev[size_t(Node)];
            Node = Prev[size_t(Node)];
            --Remaining;
            Misses = 0;
            continue;
        }
        if (IsEar(Node))
        {
            TrianglesOut.emplace_back(Polygon[size_t(Prev[size_t(Node)])], Polygon[size_t(Node)], Polygon[size_t(Next[size_t(Node)])]);
            Next[size_t(Prev[size_t(Node)])] = Next[size_t(Node)];
            Prev[size_t(Next[size_t(Node)])] = Prev[size_t(Node)];
            // Goes back one corner, since losing its neighbour changed its angle and may have made
            // it an ear.
            Node = Prev[size_t(Node)];
            --Remaining;
            Misses = 0;
            continue;
        }
        Node = Next[size_t(Node)];
        // Misses counts the corners refused since the last removal; once it exceeds Remaining, a
        // whole round has brought no ear and going on would never end.
        if (++Misses > Remaining) return false;
    }
    const int32_t A = Polygon[size_t(Prev[size_t(Node)])], B = Polygon[size_t(Node)], C = Polygon[size_t(Next[size_t(Node)])];
    // A last corner on a repeated point has no area left to cover. One that is straight up to
    // rounding (near-coincident points) is kept as a sliver, so that every outline edge belongs to a
    // triangle and a mesh fill stays closed; only a corner turning the wrong way is a failure.
    if (A == B || B == C || C == A) return true;
    if (SamePoint(A, B) || SamePoint(B, C) || SamePoint(C, A)) return true;
    const double LastCross = Cross(A, B, C);
    // A nearly flat last corner is accepted only if this call has already appended triangles; when
    // it is all there is, the outline has no usable area.
    if (LastCross < -AreaEpsilon || (LastCross <= AreaEpsilon && TrianglesOut.size() == FirstNew)) return false;
    TrianglesOut.emplace_back(A, B, C);
    return true;
}
} // namespace UE::Geometry
