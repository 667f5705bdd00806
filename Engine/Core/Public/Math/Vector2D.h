// TVector2: a 2D vector (screen positions in pixels, UVs). FVector2D/FVector2d hold doubles, FVector2f floats.
// | is the dot product, ^ the 2D cross product (a scalar).
#pragma once

#include "Containers/String.h"
#include "Math/IntPoint.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"

#include <cstdio>
#include <functional>
#include <string>

namespace UE::Math
{
// Provides 2D value arithmetic along with length, normalising, rotation and integer-rounding
// helpers. The named products and DistSquared go through the operators and SizeSquared, and
// ComponentMin and ComponentMax forward to the static Min and Max. Failed normalising yields zero
// here, both in place and in the copy, unlike the 3D in-place version, which leaves its input
// alone. This header and Vector.h include each other at their ends, after their own templates, so
// either can come first; the conversions between the two types need both complete only when
// instantiated.
template <typename T> struct TVector2
{
    using FReal = T;
    T X = 0;
    T Y = 0;

    constexpr TVector2() = default;
    constexpr TVector2(T InX, T InY) : X(InX), Y(InY) {}
    // Explicit, so a scalar is not silently taken as a vector with two equal components.
    constexpr explicit TVector2(T XY) : X(XY), Y(XY) {}
    constexpr explicit TVector2(EForceInit) {}
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TVector2(const TVector2<U>& V) : X(T(V.X)), Y(T(V.Y)) {}
    // Explicit because large integers may round: in float, whole numbers are exact only up to
    // 16777216.
    constexpr explicit TVector2(const FIntPoint& P) : X(T(P.X)), Y(T(P.Y)) {}
    // The XY part of a 3D vector.
    constexpr explicit TVector2(const TVector<T>& V) : X(V.X), Y(V.Y) {}

    static constexpr TVector2 Zero() { return TVector2(0, 0); }
    static constexpr TVector2 One() { return TVector2(1, 1); }
    static constexpr TVector2 UnitX() { return TVector2(1, 0); }
    static constexpr TVector2 UnitY() { return TVector2(0, 1); }
    static const TVector2 ZeroVector;
    // Holds (1, 1), the same as One(), so its length is about 1.414 and it must not be used as a
    // normalised direction.
    static const TVector2 UnitVector;

    // Index 0 is X, anything else Y.
    constexpr T& operator[](int Index) { return Index == 0 ? X : Y; }
    // The const form returns a copy, so writing through an index needs a non-const vector. Indices
    // are not range-checked: 2 or -1 reads Y.
    constexpr T operator[](int Index) const { return Index == 0 ? X : Y; }

    constexpr TVector2 operator+(const TVector2& V) const { return {X + V.X, Y + V.Y}; }
    constexpr TVector2 operator-(const TVector2& V) const { return {X - V.X, Y - V.Y}; }
    constexpr TVector2 operator*(const TVector2& V) const { return {X * V.X, Y * V.Y}; }
    constexpr TVector2 operator/(const TVector2& V) const { return {X / V.X, Y / V.Y}; }
    constexpr TVector2 operator-() const { return {-X, -Y}; }
    // The result is converted back to T after the multiplication, so a float vector times a double
    // is computed in double and then rounded.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2 operator*(S Scale) const { return {T(X * Scale), T(Y * Scale)}; }
    // Scale is converted to T before the single division, and both components use that reciprocal.
    // With a zero Scale, a zero component becomes NaN and a non-zero one infinite.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2 operator/(S Scale) const { const T R = T(1) / T(Scale); return {X * R, Y * R}; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2 operator+(S Bias) const { return {T(X + Bias), T(Y + Bias)}; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2 operator-(S Bias) const { return {T(X - Bias), T(Y - Bias)}; }
    constexpr TVector2& operator+=(const TVector2& V) { X += V.X; Y += V.Y; return *this; }
    constexpr TVector2& operator-=(const TVector2& V) { X -= V.X; Y -= V.Y; return *this; }
    constexpr TVector2& operator*=(const TVector2& V) { X *= V.X; Y *= V.Y; return *this; }
    constexpr TVector2& operator/=(const TVector2& V) { X /= V.X; Y /= V.Y; return *this; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2& operator*=(S Scale) { X = T(X * Scale); Y = T(Y * Scale); return *this; }
    // Scale is a copy, so dividing a vector by its own X uses the old X for both components.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector2& operator/=(S Scale) { const T R = T(1) / T(Scale); X *= R; Y *= R; return *this; }
    constexpr T operator|(const TVector2& V) const { return X * V.X + Y * V.Y; }
    // Gives the signed area of the parallelogram: (1, 0) ^ (0, 1) is 1 and the reverse order is
    // -1. Parallel vectors give 0.
    constexpr T operator^(const TVector2& V) const { return X * V.Y - Y * V.X; }
    constexpr bool operator==(const TVector2& V) const { return X == V.X && Y == V.Y; }
    constexpr bool operator!=(const TVector2& V) const { return !(*this == V); }

    static constexpr T DotProduct(const TVector2& A, const TVector2& B) { return A | B; }
    static constexpr T CrossProduct(const TVector2& A, const TVector2& B) { return A ^ B; }
    constexpr T Dot(const TVector2& V) const { return *this | V; }
    // Z of the 3D cross product: positive when V is counter-clockwise from this vector (X right, Y up).
    constexpr T Cross(const TVector2& V) const { return *this ^ V; }
    T Size() const { return std::sqrt(X * X + Y * Y); }
    T Length() const { return Size(); }
    constexpr T SizeSquared() const { return X * X + Y * Y; }
    constexpr T SquaredLength() const { return SizeSquared(); }
    static T Distance(const TVector2& A, const TVector2& B) { return (B - A).Size(); }
    // Compare this with a squared radius to avoid the square root: from (1, 1) to (4, 5) it is 9 +
    // 16 = 25 for a distance of 5.
    static constexpr T DistSquared(const TVector2& A, const TVector2& B) { return (B - A).SizeSquared(); }
    static constexpr TVector2 Min(const TVector2& A, const TVector2& B) { return {FMath::Min(A.X, B.X), FMath::Min(A.Y, B.Y)}; }
    static constexpr TVector2 Max(const TVector2& A, const TVector2& B) { return {FMath::Max(A.X, B.X), FMath::Max(A.Y, B.Y)}; }
    constexpr TVector2 ComponentMin(const TVector2& V) const { return Min(*this, V); }
    constexpr TVector2 ComponentMax(const TVector2& V) const { return Max(*this, V); }
    constexpr T GetMax() const { return FMath::Max(X, Y); }
    constexpr T GetMin() const { return FMath::Min(X, Y); }
    constexpr T GetAbsMax() const { return FMath::Max(FMath::Abs(X), FMath::Abs(Y)); }
    constexpr TVector2 GetAbs() const { return {FMath::Abs(X), FMath::Abs(Y)}; }
    // Counter-clockwise perpendicular (X right, Y up).
    constexpr TVector2 Perpendicular() const { return {-Y, X}; }

    constexpr bool IsZero() const { return X == 0 && Y == 0; }
    // Tests each component against an inclusive limit, so the accepted region is a square, not a
    // circle.
    constexpr bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const { return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance; }
    constexpr bool Equals(const TVector2& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
    }
    // Returns true for infinities too, not just NaN.
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y); }
    // Normalises in place when the squared length exceeds Tolerance; otherwise sets zero and returns false.
    bool Normalize(T Tolerance = T(UE_SMALL_NUMBER))
    {
        const T SquareSum = SizeSquared();
        // Written as a greater-than test so that a NaN sum fails it and takes the zeroing path
        // below.
        if (SquareSum > Tolerance)
        {
            *this *= T(1) / std::sqrt(SquareSum);
            return true;
        }
        // Callers that ignore the return value get a zero vector here, never a short unnormalised
        // one.
        X = Y = 0;
        return false;
    }
    // Unit copy, or zero when the squared length is at most Tolerance.
    TVector2 GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER)) const
    {
        const T SquareSum = SizeSquared();
        // Tolerance is compared with the squared length, so 0.0001 corresponds to a length of
        // 0.01. A NaN sum also yields zero.
        return SquareSum > Tolerance ? *this * (T(1) / std::sqrt(SquareSum)) : TVector2();
    }
    // Rotated counter-clockwise by AngleDeg degrees.
    TVector2 GetRotated(T AngleDeg) const
    {
        const T A = FMath::DegreesToRadians(AngleDeg);
        const T S = std::sin(A), C = std::cos(A);
        // Both results use the original X and Y. For (1, 0) and 90 degrees, C is about 0 and S is
        // 1, giving (0, 1) apart from rounding. With Y pointing down, the same turn looks
        // clockwise.
        return {C * X - S * Y, S * X + C * Y};
    }
    // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, unlike a cast,
    // which truncates. The rounded values must fit in int32_t.
    FIntPoint IntPoint() const { return FIntPoint(int32_t(std::lround(X)), int32_t(std::lround(Y))); }
    FIntPoint RoundToIntPoint() const { return IntPoint(); }

    FString ToString() const
    {
        // Enough for ordinary magnitudes; snprintf truncates longer text and still terminates it.
        char Buffer[64];
        std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f", double(X), double(Y));
        return Buffer;
    }
};

template <typename T> inline const TVector2<T> TVector2<T>::ZeroVector(0, 0);
template <typename T> inline const TVector2<T> TVector2<T>::UnitVector(1, 1);

// Lets the scalar stand on the left; the work is done by the member operator, so both orders give
// the same result.
template <typename S, typename T, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
constexpr TVector2<T> operator*(S Scale, const TVector2<T>& V) { return V * Scale; }
} // namespace UE::Math

template <typename T> struct std::hash<UE::Math::TVector2<T>>
{
    // Multiplying the Y hash keeps (1, 2) and (2, 1) from cancelling to the same value. Vectors
    // that compare equal hash equally, which unordered containers require.
    size_t operator()(const UE::Math::TVector2<T>& V) const noexcept { return std::hash<T>()(V.X) ^ (std::hash<T>()(V.Y) * 31); }
};

#include "Math/Vector.h"
