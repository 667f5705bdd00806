// Free vector functions of the geometry code (Dot, Cross, Normalized, Distance, ...) and VectorUtil's
// triangle helpers. Triangle normals follow the engine's winding: for triangle (A, B, C) the normal is
// (C - A) ^ (B - A) normalised, so a triangle wound clockwise seen from above (left-handed view) faces +Z.
#pragma once

#include "Math/MathUtil.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

namespace UE::Geometry
{
using UE::Math::TVector;
using UE::Math::TVector2;

template <typename T> constexpr T Dot(const TVector<T>& A, const TVector<T>& B) { return A | B; }
template <typename T> constexpr T Dot(const TVector2<T>& A, const TVector2<T>& B) { return A | B; }
template <typename T> constexpr TVector<T> Cross(const TVector<T>& A, const TVector<T>& B) { return A ^ B; }
// 2D cross product: the Z of the 3D cross of (A, 0) and (B, 0).
template <typename T> constexpr T DotPerp(const TVector2<T>& A, const TVector2<T>& B) { return A ^ B; }
template <typename T> constexpr TVector2<T> PerpCW(const TVector2<T>& V) { return TVector2<T>(V.Y, -V.X); }
template <typename T> T Length(const TVector<T>& V) { return V.Size(); }
template <typename T> T Length(const TVector2<T>& V) { return V.Size(); }
template <typename T> constexpr T SquaredLength(const TVector<T>& V) { return V.SizeSquared(); }
template <typename T> constexpr T SquaredLength(const TVector2<T>& V) { return V.SizeSquared(); }
template <typename T> T Distance(const TVector<T>& A, const TVector<T>& B) { return (A - B).Size(); }
template <typename T> T Distance(const TVector2<T>& A, const TVector2<T>& B) { return (A - B).Size(); }
template <typename T> constexpr T DistanceSquared(const TVector<T>& A, const TVector<T>& B) { return (A - B).SizeSquared(); }
template <typename T> constexpr T DistanceSquared(const TVector2<T>& A, const TVector2<T>& B) { return (A - B).SizeSquared(); }
template <typename T> constexpr TVector<T> Lerp(const TVector<T>& A, const TVector<T>& B, T Alpha) { return A * (T(1) - Alpha) + B * Alpha; }
template <typename T> constexpr TVector2<T> Lerp(const TVector2<T>& A, const TVector2<T>& B, T Alpha) { return A * (T(1) - Alpha) + B * Alpha; }
template <typename T> constexpr bool IsNormalized(const TVector<T>& V, T Tolerance = TMathUtil<T>::ZeroTolerance)
{
    return TMathUtil<T>::Abs(V.SizeSquared() - T(1)) < T(2) * Tolerance;
}

// Normalises V in place; when its length is at most Epsilon, sets it to zero. Returns the original length.
template <typename T> T Normalize(TVector<T>& V, T Epsilon = T(0))
{
    const T Len = V.Size();
    if (Len > Epsilon)
    {
        V *= T(1) / Len;
        return Len;
    }
    V = TVector<T>();
    return T(0);
}
template <typename T> T Normalize(TVector2<T>& V, T Epsilon = T(0))
{
    const T Len = V.Size();
    if (Len > Epsilon)
    {
        V *= T(1) / Len;
        return Len;
    }
    V = TVector2<T>();
    return T(0);
}
// Unit copy of V, or zero when its length is at most Epsilon.
template <typename T> TVector<T> Normalized(const TVector<T>& V, T Epsilon = T(0))
{
    TVector<T> R(V);
    Normalize(R, Epsilon);
    return R;
}
template <typename T> TVector2<T> Normalized(const TVector2<T>& V, T Epsilon = T(0))
{
    TVector2<T> R(V);
    Normalize(R, Epsilon);
    return R;
}
// Angle between two vectors in radians, [0, pi]; zero vectors give 0.
template <typename T> T AngleR(const TVector<T>& A, const TVector<T>& B)
{
    const T Denominator = A.Size() * B.Size();
    if (Denominator <= T(0)) return T(0);
    return TMathUtil<T>::ACos((A | B) / Denominator);
}
template <typename T> T AngleD(const TVector<T>& A, const TVector<T>& B) { return AngleR(A, B) * TMathUtil<T>::RadToDeg; }
template <typename T> T AngleR(const TVector2<T>& A, const TVector2<T>& B)
{
    const T Denominator = A.Size() * B.Size();
    if (Denominator <= T(0)) return T(0);
    return TMathUtil<T>::ACos((A | B) / Denominator);
}
// Signed angle from A to B about Axis, in radians (-pi, pi].
template <typename T> T SignedAngleR(const TVector<T>& A, const TVector<T>& B, const TVector<T>& Axis)
{
    return std::atan2((A ^ B) | Axis, A | B);
}

namespace VectorUtil
{
// Unit normal of triangle (A, B, C) in the engine's winding; zero for a degenerate triangle.
template <typename T> TVector<T> Normal(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C)
{
    return Normalized((C - A) ^ (B - A));
}
// Unit normal and area together; zero normal and area for a degenerate triangle.
template <typename T> TVector<T> NormalArea(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C, T& AreaOut)
{
    TVector<T> N = (C - A) ^ (B - A);
    AreaOut = T(0.5) * Normalize(N);
    return N;
}
template <typename T> T Area(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C) { return T(0.5) * ((B - A) ^ (C - A)).Size(); }
// Signed area of a 2D triangle: positive when (A, B, C) turn counter-clockwise with Y up.
template <typename T> T SignedArea(const TVector2<T>& A, const TVector2<T>& B, const TVector2<T>& C) { return T(0.5) * ((B - A) ^ (C - A)); }
template <typename T> TVector<T> Centroid(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C) { return (A + B + C) * (T(1) / T(3)); }
// Aspect quality of a triangle: 1 for equilateral, towards 0 for slivers.
template <typename T> T AspectRatio(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C)
{
    const T A2 = DistanceSquared(A, B), B2 = DistanceSquared(B, C), C2 = DistanceSquared(C, A);
    const T Longest = TMathUtil<T>::Max3(A2, B2, C2);
    if (Longest <= T(0)) return T(0);
    return T(4) * Area(A, B, C) / (TMathUtil<T>::Sqrt3 * Longest);
}
// Barycentric coordinates of P with respect to triangle (A, B, C) (P projected into the triangle's plane).
template <typename T> TVector<T> BarycentricCoords(const TVector<T>& P, const TVector<T>& A, const TVector<T>& B, const TVector<T>& C)
{
    const TVector<T> E0 = B - A, E1 = C - A, E2 = P - A;
    const T D00 = E0 | E0, D01 = E0 | E1, D11 = E1 | E1, D20 = E2 | E0, D21 = E2 | E1;
    const T Denominator = D00 * D11 - D01 * D01;
    if (TMathUtil<T>::Abs(Denominator) <= std::numeric_limits<T>::min()) return TVector<T>(1, 0, 0);
    const T V = (D11 * D20 - D01 * D21) / Denominator;
    const T W = (D00 * D21 - D01 * D20) / Denominator;
    return TVector<T>(T(1) - V - W, V, W);
}
// Interior angle at vertex A of triangle (A, B, C), radians.
template <typename T> T OpeningAngleR(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C) { return AngleR(B - A, C - A); }
template <typename T> bool EpsilonEqual(const TVector<T>& A, const TVector<T>& B, T Epsilon)
{
    return TMathUtil<T>::Abs(A.X - B.X) <= Epsilon && TMathUtil<T>::Abs(A.Y - B.Y) <= Epsilon && TMathUtil<T>::Abs(A.Z - B.Z) <= Epsilon;
}
// Any two unit vectors that make an orthonormal frame with the unit vector N.
template <typename T> void MakePerpVectors(const TVector<T>& N, TVector<T>& Out1, TVector<T>& Out2)
{
    // Branch-free construction that stays well conditioned for every direction of N.
    const T Sign = N.Z >= T(0) ? T(1) : T(-1);
    const T A = T(-1) / (Sign + N.Z);
    const T B = N.X * N.Y * A;
    Out1 = TVector<T>(T(1) + Sign * N.X * N.X * A, Sign * B, -Sign * N.X);
    Out2 = TVector<T>(B, Sign + N.Y * N.Y * A, -N.Y);
}
} // namespace VectorUtil
} // namespace UE::Geometry
