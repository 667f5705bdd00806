#include "Polygon/PolygonTriangulation.h"

#include "Math/MathFwd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace UE::Geometry
{
namespace
{
double Cross(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
}

// Inside or on the border of the counter-clockwise triangle ABC.
bool IsInTriangle(const FVector2d& P, const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return Cross(A, B, P) >= 0 && Cross(B, C, P) >= 0 && Cross(C, A, P) >= 0;
}

// The working outline: indices into Points, counter-clockwise, bridge vertices appearing twice.
struct FOutline
{
    const std::vector<FVector2d>& Points;
    std::vector<int32_t> Ring;

    const FVector2d& At(size_t RingIndex) const { return Points[size_t(Ring[RingIndex])]; }
};

// The outline vertex that the hole vertex HolePoint can see along +X: the nearer end of the
// first edge the ray meets, or a reflex vertex inside the triangle that would block it.
size_t FindBridgeVertex(const FOutline& Outline, const FVector2d& HolePoint)
{
    const size_t Count = Outline.Ring.size();
    double NearestX = std::numeric_limits<double>::infinity();
    size_t Candidate = Count;
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector2d& A = Outline.At(I);
        const FVector2d& B = Outline.At((I + 1) % Count);
        if ((A.Y > HolePoint.Y) == (B.Y > HolePoint.Y))
            continue;
        const double X = A.X + (HolePoint.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y);
        if (X >= HolePoint.X && X < NearestX)
        {
            NearestX = X;
            Candidate = A.X > B.X ? I : (I + 1) % Count;
        }
    }
    if (Candidate == Count)
    {
        // No edge to the right (the hole touches the outline): take the nearest outline vertex.
        double Best = std::numeric_limits<double>::infinity();
        for (size_t I = 0; I < Count; ++I)
        {
            const double D = (Outline.At(I) - HolePoint).SizeSquared();
            if (D < Best)
            {
                Best = D;
                Candidate = I;
            }
        }
        return Candidate;
    }
    // A vertex inside (hole point, ray hit, candidate) would hide the candidate: take the one at
    // the smallest angle to the ray instead.
    const FVector2d Hit(NearestX, HolePoint.Y);
    const FVector2d& P = Outline.At(Candidate);
    FVector2d T0 = HolePoint, T1 = Hit, T2 = P;
    if (Cross(T0, T1, T2) < 0)
        std::swap(T1, T2);
    double BestTan = std::numeric_limits<double>::infinity();
    double BestDistance = std::numeric_limits<double>::infinity();
    size_t Best = Candidate;
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector2d& Q = Outline.At(I);
        if (I == Candidate || Q.X < HolePoint.X || !IsInTriangle(Q, T0, T1, T2))
            continue;
        const double Tan = std::abs(Q.Y - HolePoint.Y) / std::max(Q.X - HolePoint.X, 1e-300);
        const double Distance = (Q - HolePoint).SizeSquared();
        // Among vertices in line with each other only the nearest is in sight.
        if (Tan < BestTan || (Tan == BestTan && Distance < BestDistance))
        {
            BestTan = Tan;
            BestDistance = Distance;
            Best = I;
        }
    }
    return Best;
}

void SpliceHole(FOutline& Outline, const std::vector<int32_t>& Hole)
{
    size_t Rightmost = 0;
    for (size_t I = 1; I < Hole.size(); ++I)
    {
        if (Outline.Points[size_t(Hole[I])].X > Outline.Points[size_t(Hole[Rightmost])].X)
            Rightmost = I;
    }
    const size_t Bridge = FindBridgeVertex(Outline, Outline.Points[size_t(Hole[Rightmost])]);
    std::vector<int32_t> Inserted;
    Inserted.reserve(Hole.size() + 2);
    for (size_t K = 0; K <= Hole.size(); ++K)
        Inserted.push_back(Hole[(Rightmost + K) % Hole.size()]);
    Inserted.push_back(Outline.Ring[Bridge]);
    Outline.Ring.insert(Outline.Ring.begin() + std::ptrdiff_t(Bridge) + 1, Inserted.begin(), Inserted.end());
}

// Ear clipping of the counter-clockwise ring. A corner is an ear when it is convex and no other
// ring point (other than copies of its own corners) lies in it and it is not straight. When no ear is left the sharpest
// convex corner is cut anyway, so that the loop ends; the result then reports failure.
bool ClipEars(FOutline& Outline, double MinDoubleArea, std::vector<FIndex3i>& TrianglesOut)
{
    std::vector<int32_t>& Ring = Outline.Ring;
    const std::vector<FVector2d>& P = Outline.Points;
    bool bAllProper = true;
    size_t Current = 0;
    size_t SinceLastEar = 0;
    while (Ring.size() > 3)
    {
        const size_t N = Ring.size();
        const size_t Prev = (Current + N - 1) % N, Next = (Current + 1) % N;
        const int32_t IA = Ring[Prev], IB = Ring[Current], IC = Ring[Next];
        const FVector2d &A = P[size_t(IA)], &B = P[size_t(IB)], &C = P[size_t(IC)];
        bool bEar = Cross(A, B, C) > MinDoubleArea;
        for (size_t K = 0; bEar && K < N; ++K)
        {
            const int32_t IK = Ring[K];
            if (IK == IA || IK == IB || IK == IC)
                continue;
            const FVector2d& Q = P[size_t(IK)];
            if (Q == A || Q == B || Q == C)
                continue;
            bEar = !IsInTriangle(Q, A, B, C);
        }
        const bool bForced = !bEar && SinceLastEar >= N;
        if (bEar || bForced)
        {
            bAllProper = bAllProper && bEar;
            TrianglesOut.emplace_back(IA, IB, IC);
            Ring.erase(Ring.begin() + std::ptrdiff_t(Current));
            Current = Current % Ring.size();
            SinceLastEar = 0;
            continue;
        }
        Current = Next;
        ++SinceLastEar;
    }
    if (Ring.size() == 3)
        TrianglesOut.emplace_back(Ring[0], Ring[1], Ring[2]);
    return bAllProper;
}
} // namespace

double SignedDoubleArea(const std::vector<FVector2d>& Points)
{
    double Sum = 0.0;
    for (size_t I = 0, N = Points.size(); I < N; ++I)
    {
        const FVector2d& A = Points[I];
        const FVector2d& B = Points[(I + 1) % N];
        Sum += A.X * B.Y - B.X * A.Y;
    }
    return Sum;
}

bool IsPointInsidePolygon(const std::vector<FVector2d>& Polygon, const FVector2d& Point)
{
    bool bInside = false;
    for (size_t I = 0, N = Polygon.size(), J = N - 1; I < N; J = I++)
    {
        const FVector2d& A = Polygon[I];
        const FVector2d& B = Polygon[J];
        if ((A.Y > Point.Y) != (B.Y > Point.Y) && Point.X < (B.X - A.X) * (Point.Y - A.Y) / (B.Y - A.Y) + A.X)
            bInside = !bInside;
    }
    return bInside;
}

bool TriangulatePolygonWithHoles(const std::vector<FVector2d>& Outer, const std::vector<std::vector<FVector2d>>& Holes,
                                 std::vector<FIndex3i>& TrianglesOut)
{
    if (Outer.size() < 3)
        return false;
    std::vector<FVector2d> Points(Outer);
    for (const std::vector<FVector2d>& Hole : Holes)
        Points.insert(Points.end(), Hole.begin(), Hole.end());

    FOutline Outline{Points, {}};
    Outline.Ring.resize(Outer.size());
    std::iota(Outline.Ring.begin(), Outline.Ring.end(), 0);
    const bool bOuterReversed = SignedDoubleArea(Outer) < 0;
    if (bOuterReversed)
        std::reverse(Outline.Ring.begin(), Outline.Ring.end());

    // Holes run clockwise in the outline; the rightmost holes are bridged first so that later
    // bridges never cross earlier ones.
    std::vector<std::vector<int32_t>> HoleRings;
    int32_t Offset = int32_t(Outer.size());
    for (const std::vector<FVector2d>& Hole : Holes)
    {
        std::vector<int32_t> Ring(Hole.size());
        std::iota(Ring.begin(), Ring.end(), Offset);
        Offset += int32_t(Hole.size());
        if (Ring.size() < 3)
            continue;
        if (SignedDoubleArea(Hole) > 0)
            std::reverse(Ring.begin(), Ring.end());
        HoleRings.push_back(std::move(Ring));
    }
    const auto MaxX = [&Points](const std::vector<int32_t>& Ring) {
        double X = -std::numeric_limits<double>::infinity();
        for (int32_t Index : Ring)
            X = std::max(X, Points[size_t(Index)].X);
        return X;
    };
    std::sort(HoleRings.begin(), HoleRings.end(),
              [&MaxX](const std::vector<int32_t>& A, const std::vector<int32_t>& B) { return MaxX(A) > MaxX(B); });
    for (const std::vector<int32_t>& Hole : HoleRings)
        SpliceHole(Outline, Hole);

    // Corners that are straight up to rounding are no ears: cutting them would leave slivers.
    double Extent = 0.0;
    for (const FVector2d& Point : Points)
        Extent = std::max(Extent, std::max(std::abs(Point.X - Points[0].X), std::abs(Point.Y - Points[0].Y)));
    const double MinDoubleArea = 1e-12 * Extent * Extent;
    const size_t FirstNew = TrianglesOut.size();
    const bool bProper = ClipEars(Outline, MinDoubleArea, TrianglesOut);
    if (bOuterReversed)
    {
        for (size_t I = FirstNew; I < TrianglesOut.size(); ++I)
            std::swap(TrianglesOut[I].B, TrianglesOut[I].C);
    }
    return bProper;
}

} // namespace UE::Geometry
