// TVector4: four components (homogeneous points, RGBA in floats). FVector4/FVector4d doubles, FVector4f floats.
#pragma once

#include "Containers/String.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"

#include <cstdio>
#include <string>

namespace UE::Math
{
// Carries four components through value arithmetic, with some helpers that treat XYZ as a 3D
// vector and others that use all four. The operators, Size, SizeSquared and Equals include W,
// while Dot3, Size3 and GetSafeNormal leave it out of their sums. W is 1 when built from three
// values or a TVector but 0 when default-constructed, so the choice of constructor decides between
// a point and a direction.
template <typename T> struct TVector4
{
    using FReal = T;
    T X = 0;
    T Y = 0;
    T Z = 0;
    T W = 0;

    constexpr TVector4() = default;
    // Omitting InW gives 1, so a direction needs an explicit 0.
    constexpr TVector4(T InX, T InY, T InZ, T InW = T(1)) : X(InX), Y(InY), Z(InZ), W(InW) {}
    constexpr explicit TVector4(EForceInit) {}
    // From a 3D vector and W (1 by default: a point).
    constexpr TVector4(const TVector<T>& V, T InW = T(1)) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TVector4(const TVector4<U>& V) : X(T(V.X)), Y(T(V.Y)), Z(T(V.Z)), W(T(V.W)) {}

    static constexpr TVector4 Zero() { return TVector4(0, 0, 0, 0); }
    static constexpr TVector4 One() { return TVector4(1, 1, 1, 1); }

    // Index 0..2 are X..Z, anything else W.
    constexpr T& operator[](int Index) { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }
    // No range check: index 4 or -1 reads W.
    constexpr T operator[](int Index) const { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }

    // A TVector operand converts implicitly with W = 1, so adding one to a vector with W = 0
    // yields W = 1.
    constexpr TVector4 operator+(const TVector4& V) const { return {X + V.X, Y + V.Y, Z + V.Z, W + V.W}; }
    // Subtracting two points with W = 1 leaves W = 0, which marks the result as a direction.
    constexpr TVector4 operator-(const TVector4& V) const { return {X - V.X, Y - V.Y, Z - V.Z, W - V.W}; }
    constexpr TVector4 operator*(const TVector4& V) const { return {X * V.X, Y * V.Y, Z * V.Z, W * V.W}; }
    constexpr TVector4 operator/(const TVector4& V) const { return {X / V.X, Y / V.Y, Z / V.Z, W / V.W}; }
    constexpr TVector4 operator-() const { return {-X, -Y, -Z, -W}; }
    // W is scaled as well: (1, 2, 3, 1) * 2 is (2, 4, 6, 2), which is still the same homogeneous
    // point.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector4 operator*(S Scale) const { return {T(X * Scale), T(Y * Scale), T(Z * Scale), T(W * Scale)}; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector4 operator/(S Scale) const { const T R = T(1) / T(Scale); return {X * R, Y * R, Z * R, W * R}; }
    constexpr TVector4& operator+=(const TVector4& V) { X += V.X; Y += V.Y; Z += V.Z; W += V.W; return *this; }
    constexpr TVector4& operator-=(const TVector4& V) { X -= V.X; Y -= V.Y; Z -= V.Z; W -= V.W; return *this; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector4& operator*=(S Scale) { X = T(X * Scale); Y = T(Y * Scale); Z = T(Z * Scale); W = T(W * Scale); return *this; }
    constexpr bool operator==(const TVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
    constexpr bool operator!=(const TVector4& V) const { return !(*this == V); }

    static constexpr T Dot3(const TVector4& A, const TVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
    // With a plane stored as normal and offset this gives a signed distance: (0, 0, 1, -2) and the
    // point (0, 0, 5, 1) give 5 - 2 = 3.
    static constexpr T Dot4(const TVector4& A, const TVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }
    T Size3() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    // Includes W, so (3, 4, 0, 1) has Size about 5.1 but Size3 exactly 5.
    T Size() const { return std::sqrt(X * X + Y * Y + Z * Z + W * W); }
    constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    constexpr bool Equals(const TVector4& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance && FMath::Abs(W - V.W) <= Tolerance;
    }
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W); }
    // The XYZ part as a unit vector with W = 0, or zero when it is shorter than the tolerance.
    TVector4 GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER)) const
    {
        const T S = X * X + Y * Y + Z * Z;
        // S is a squared length and Tolerance is compared with it directly. W plays no part, so
        // (0, 0, 0, 1) also returns zero.
        if (S <= Tolerance) return TVector4(0, 0, 0, 0);
        const T R = T(1) / std::sqrt(S);
        // For (3, 4, 0, 1), S is 25 and R is 0.2, giving (0.6, 0.8, 0, 0). The explicit 0 is
        // needed because W would default to 1.
        return {X * R, Y * R, Z * R, 0};
    }

    FString ToString() const
    {
        // Overlong output is truncated, not written past the end.
        char Buffer[128];
        std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f Z=%3.3f W=%3.3f", double(X), double(Y), double(Z), double(W));
        return Buffer;
    }
};

template <typename S, typename T, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
constexpr TVector4<T> operator*(S Scale, const TVector4<T>& V) { return V * Scale; }
} // namespace UE::Math

#include "Math/Vector.h"
