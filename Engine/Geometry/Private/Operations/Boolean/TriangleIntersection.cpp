#include "Operations/Boolean/TriangleIntersection.h"

#include "Operations/Boolean/ExactPredicates.h"

#include <cmath>
#include <limits>

namespace UE::Geometry
{
using namespace BooleanPredicates;

namespace
{
constexpr FSimplex NoSimplex = 0xFFFFFFFFu;

int DominantAxis(const FSoupTriangle& T)
{
    const FVector3d N = (T.P[1] - T.P[0]).Cross(T.P[2] - T.P[0]);
    const double AX = std::fabs(N.X), AY = std::fabs(N.Y), AZ = std::fabs(N.Z);
    return AX >= AY && AX >= AZ ? 0 : (AY >= AZ ? 1 : 2);
}

// Where a point known to lie in the triangle's plane falls: the triangle, one of its edges or
// corners, or NoSimplex outside. Side is the sign of the triangle's own projected orientation.
FSimplex LocateInPlane(const FVector3d& P, const FSoupTriangle& T, int Axis, int Side)
{
    int S[3];
    for (int K = 0; K < 3; ++K)
    {
        S[K] = Orient2DProjected(T.P[K], T.P[(K + 1) % 3], P, Axis) * Side;
        if (S[K] < 0) return NoSimplex;
    }
    const int Zeros = (S[0] == 0) + (S[1] == 0) + (S[2] == 0);
    if (Zeros == 0) return T.T;
    if (Zeros == 1) return T.E[S[0] == 0 ? 0 : (S[1] == 0 ? 1 : 2)];
    // On two edge lines: the corner they share (edge K runs from corner K to K + 1).
    if (S[0] == 0 && S[1] == 0) return T.V[1];
    if (S[1] == 0 && S[2] == 0) return T.V[2];
    return T.V[0];
}

// Where segment PQ, whose ends lie strictly on opposite sides of the triangle's plane, pierces it.
FSimplex LocateCrossing(const FVector3d& P, const FVector3d& Q, const FSoupTriangle& T)
{
    int S[3];
    for (int K = 0; K < 3; ++K) S[K] = Orient3D(P, Q, T.P[K], T.P[(K + 1) % 3]);
    const bool bAnyPositive = S[0] > 0 || S[1] > 0 || S[2] > 0;
    const bool bAnyNegative = S[0] < 0 || S[1] < 0 || S[2] < 0;
    if (bAnyPositive && bAnyNegative) return NoSimplex;
    const int Zeros = (S[0] == 0) + (S[1] == 0) + (S[2] == 0);
    if (Zeros == 0) return T.T;
    if (Zeros == 1) return T.E[S[0] == 0 ? 0 : (S[1] == 0 ? 1 : 2)];
    if (Zeros == 3) return NoSimplex;
    if (S[0] == 0 && S[1] == 0) return T.V[1];
    if (S[1] == 0 && S[2] == 0) return T.V[2];
    return T.V[0];
}

// The events where the boundary of First meets Second (planes not equal): corners of First on
// Second's plane and edges of First crossing it, located in Second. Keys go to Events.
void CollectPiercings(const FSoupTriangle& First, const int Orient[3], const FSoupTriangle& Second, FTriangleIntersection& Out)
{
    const int Axis = DominantAxis(Second);
    const int Side = Orient2DProjected(Second.P[0], Second.P[1], Second.P[2], Axis);
    for (int I = 0; I < 3; ++I)
    {
        if (Orient[I] != 0) continue;
        const FSimplex Where = LocateInPlane(First.P[I], Second, Axis, Side);
        if (Where != NoSimplex) Out.AddPoint(MakePointKey(First.V[I], Where));
    }
    for (int I = 0; I < 3; ++I)
    {
        const int J = (I + 1) % 3;
        if (Orient[I] * Orient[J] >= 0) continue;
        const FSimplex Where = LocateCrossing(First.P[I], First.P[J], Second);
        if (Where != NoSimplex) Out.AddPoint(MakePointKey(First.E[I], Where));
    }
}

// Of the points found, the two farthest apart along Direction.
void ExtremePoints(const FPointKey* Keys, int32_t Count, const FVector3d& Direction, const FBooleanSoup& Soup, FPointKey& Low, FPointKey& High)
{
    double MinT = std::numeric_limits<double>::max(), MaxT = -MinT;
    for (int32_t I = 0; I < Count; ++I)
    {
        const double T = Soup.KeyPosition(Keys[I]).Dot(Direction);
        if (T < MinT) { MinT = T; Low = Keys[I]; }
        if (T > MaxT) { MaxT = T; High = Keys[I]; }
    }
}

bool IntersectCrossing(const FSoupTriangle& A, const int OA[3], const FSoupTriangle& B, const int OB[3], const FBooleanSoup& Soup,
                       FTriangleIntersection& Out)
{
    CollectPiercings(A, OA, B, Out);
    CollectPiercings(B, OB, A, Out);
    if (Out.NumPoints == 0) return false;
    if (Out.NumPoints == 2) Out.AddSegment(Out.Points[0], Out.Points[1], FTriangleIntersection::IntoBoth);
    else if (Out.NumPoints > 2)
    {
        // Only possible through rounding in the inputs of nearly degenerate triangles: keep the span.
        const FVector3d Direction = (A.P[1] - A.P[0]).Cross(A.P[2] - A.P[0]).Cross((B.P[1] - B.P[0]).Cross(B.P[2] - B.P[0]));
        FPointKey Low = Out.Points[0], High = Out.Points[1];
        ExtremePoints(Out.Points, Out.NumPoints, Direction, Soup, Low, High);
        if (Low != High) Out.AddSegment(Low, High, FTriangleIntersection::IntoBoth);
    }
    return true;
}

bool StrictlyBetween(const FVector3d& P, const FVector3d& Q, const FVector3d& X, int Axis)
{
    // X is collinear with P and Q: compare along a coordinate in which they differ.
    const int I = (Axis + 1) % 3, J = (Axis + 2) % 3;
    const int C = P[I] != Q[I] ? I : J;
    return (X[C] > P[C] && X[C] < Q[C]) || (X[C] < P[C] && X[C] > Q[C]);
}

bool ProperCrossing2D(const FVector3d& P, const FVector3d& Q, const FVector3d& R, const FVector3d& S, int Axis)
{
    return Orient2DProjected(P, Q, R, Axis) * Orient2DProjected(P, Q, S, Axis) < 0 &&
           Orient2DProjected(R, S, P, Axis) * Orient2DProjected(R, S, Q, Axis) < 0;
}

// Edges of Outer that run inside Inner's area (same plane): each such part becomes a cut of Inner.
void CollectCoplanarEdgeParts(const FSoupTriangle& Outer, const FSoupTriangle& Inner, int Axis, uint8_t Target, const FBooleanSoup& Soup,
                              FTriangleIntersection& Out)
{
    const int InnerSide = Orient2DProjected(Inner.P[0], Inner.P[1], Inner.P[2], Axis);
    for (int J = 0; J < 3; ++J)
    {
        const int JN = (J + 1) % 3;
        FPointKey Events[8];
        int32_t Count = 0;
        auto Add = [&](FPointKey Key) {
            for (int32_t K = 0; K < Count; ++K)
                if (Events[K] == Key) return;
            if (Count < 8) Events[Count++] = Key;
        };
        for (const int Corner : {J, JN})
        {
            const FSimplex Where = LocateInPlane(Outer.P[Corner], Inner, Axis, InnerSide);
            if (Where != NoSimplex) Add(MakePointKey(Where, Outer.V[Corner]));
        }
        for (int I = 0; I < 3; ++I)
        {
            const int IN = (I + 1) % 3;
            if (Orient2DProjected(Outer.P[J], Outer.P[JN], Inner.P[I], Axis) == 0 && StrictlyBetween(Outer.P[J], Outer.P[JN], Inner.P[I], Axis))
                Add(MakePointKey(Inner.V[I], Outer.E[J]));
            if (ProperCrossing2D(Outer.P[J], Outer.P[JN], Inner.P[I], Inner.P[IN], Axis)) Add(MakePointKey(Inner.E[I], Outer.E[J]));
        }
        for (int32_t K = 0; K < Count; ++K) Out.AddPoint(Events[K]);
        if (Count < 2) continue;
        FPointKey Low = Events[0], High = Events[1];
        ExtremePoints(Events, Count, Outer.P[JN] - Outer.P[J], Soup, Low, High);
        if (Low != High) Out.AddSegment(Low, High, Target);
    }
}
} // namespace

void FTriangleIntersection::AddPoint(FPointKey Key)
{
    for (int32_t I = 0; I < NumPoints; ++I)
        if (Points[I] == Key) return;
    if (NumPoints < MaxPoints) Points[NumPoints++] = Key;
}

void FTriangleIntersection::AddSegment(FPointKey K0, FPointKey K1, uint8_t Target)
{
    if (NumSegments < MaxSegments) Segments[NumSegments++] = FSegment{K0, K1, Target};
}

bool IsDegenerateTriangle(const FVector3d& P0, const FVector3d& P1, const FVector3d& P2)
{
    return Orient2DProjected(P0, P1, P2, 0) == 0 && Orient2DProjected(P0, P1, P2, 1) == 0 && Orient2DProjected(P0, P1, P2, 2) == 0;
}

bool IntersectSoupTriangles(const FSoupTriangle& A, const FSoupTriangle& B, const FBooleanSoup& Soup, FTriangleIntersection& Out)
{
    int OA[3], OB[3];
    for (int I = 0; I < 3; ++I) OA[I] = Orient3D(B.P[0], B.P[1], B.P[2], A.P[I]);
    if ((OA[0] > 0 && OA[1] > 0 && OA[2] > 0) || (OA[0] < 0 && OA[1] < 0 && OA[2] < 0)) return false;
    for (int I = 0; I < 3; ++I) OB[I] = Orient3D(A.P[0], A.P[1], A.P[2], B.P[I]);
    if ((OB[0] > 0 && OB[1] > 0 && OB[2] > 0) || (OB[0] < 0 && OB[1] < 0 && OB[2] < 0)) return false;
    if (OA[0] == 0 && OA[1] == 0 && OA[2] == 0)
    {
        Out.bCoplanar = true;
        const int Axis = DominantAxis(A);
        CollectCoplanarEdgeParts(B, A, Axis, FTriangleIntersection::IntoFirst, Soup, Out);
        CollectCoplanarEdgeParts(A, B, Axis, FTriangleIntersection::IntoSecond, Soup, Out);
        return Out.NumPoints > 0;
    }
    return IntersectCrossing(A, OA, B, OB, Soup, Out);
}
} // namespace UE::Geometry
