// TVector: a 3D vector in centimetres, Z up, left-handed (X forward, Y right).
// FVector/FVector3d hold doubles, FVector3f floats. Default-constructed vectors are zero.
// Operators: | is the dot product, ^ the cross product, * and / by a vector are component-wise.
#pragma once

#include "Containers/String.h"
#include "Math/IntVector.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"

#include <cstdio>
#include <functional>
#include <string>

namespace UE::Math
{
// Implements value-type arithmetic for 3D points and directions, with normalising, clamping,
// projection, plane and rotation helpers built on top. Named forms such as Dot, Cross and
// DistSquared forward to the operators and SizeSquared, so a change there reaches them too.
// Normalize and the safe-normal getters compare the squared length with their tolerance before
// taking a square root, whereas ToDirectionAndLength and GetClampedToSize test the length itself.
// Helpers that take a unit normal do not check it, so callers normalise first. Equality and both
// hash functions work on the same three components and must stay in step.
template <typename T> struct TVector
{
    using FReal = T;
    // The zero initialisers apply to each constructor that does not set the components, so the
    // EForceInit and ENoInit forms also give (0, 0, 0).
    T X = 0;
    T Y = 0;
    T Z = 0;

    constexpr TVector() = default;
    constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}
    // Explicit, so a lone scalar cannot turn into a vector unnoticed; TVector(2) is (2, 2, 2).
    constexpr explicit TVector(T XYZ) : X(XYZ), Y(XYZ), Z(XYZ) {}
    constexpr explicit TVector(EForceInit) {}
    constexpr explicit TVector(ENoInit) {}
    // Converts between precisions. It is explicit because double to float can lose digits:
    // 16777217.0 becomes 16777216.
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TVector(const TVector<U>& V) : X(T(V.X)), Y(T(V.Y)), Z(T(V.Z)) {}
    constexpr explicit TVector(const FIntVector& V) : X(T(V.X)), Y(T(V.Y)), Z(T(V.Z)) {}
    // From a 2D vector and a Z value.
    constexpr TVector(const TVector2<T>& V, T InZ) : X(V.X), Y(V.Y), Z(InZ) {}
    // The first three components of a 4D vector.
    constexpr TVector(const TVector4<T>& V) : X(V.X), Y(V.Y), Z(V.Z) {}

    static constexpr TVector Zero() { return TVector(0, 0, 0); }
    static constexpr TVector One() { return TVector(1, 1, 1); }
    static constexpr TVector UnitX() { return TVector(1, 0, 0); }
    static constexpr TVector UnitY() { return TVector(0, 1, 0); }
    static constexpr TVector UnitZ() { return TVector(0, 0, 1); }
    // The constants can only be declared here because the class is still incomplete; their
    // definitions follow it. They are const but not constexpr, so constant expressions need
    // Zero(), One() or the Unit functions instead.
    static const TVector ZeroVector;
    static const TVector OneVector;
    static const TVector UpVector;
    static const TVector DownVector;
    static const TVector ForwardVector;
    static const TVector BackwardVector;
    static const TVector RightVector;
    static const TVector LeftVector;
    static const TVector XAxisVector;
    static const TVector YAxisVector;
    static const TVector ZAxisVector;

    // Index 0 is X, 1 is Y, anything else Z.
    constexpr T& operator[](int Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
    constexpr T operator[](int Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }
    constexpr T& Component(int Index) { return (*this)[Index]; }
    constexpr T Component(int Index) const { return (*this)[Index]; }

    // A TVector4 operand converts implicitly to TVector, which drops W without dividing by it.
    constexpr TVector operator+(const TVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
    constexpr TVector operator-(const TVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
    constexpr TVector operator*(const TVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
    constexpr TVector operator/(const TVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
    constexpr TVector operator-() const { return {-X, -Y, -Z}; }
    // The enable_if limits S to built-in arithmetic types, so V * 2 needs no cast for float or
    // double vectors. The product is formed in the common type of T and S and only then converted
    // to T.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector operator*(S Scale) const { return {T(X * Scale), T(Y * Scale), T(Z * Scale)}; }
    // Divides once and multiplies three times, so the last bit can differ from a true
    // per-component division. A zero Scale makes R infinite: (1, 0, 0) / 0 gives an infinite X,
    // but NaN for Y and Z.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector operator/(S Scale) const { const T R = T(1) / T(Scale); return {X * R, Y * R, Z * R}; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector operator+(S Bias) const { return {T(X + Bias), T(Y + Bias), T(Z + Bias)}; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector operator-(S Bias) const { return {T(X - Bias), T(Y - Bias), T(Z - Bias)}; }
    constexpr TVector& operator+=(const TVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
    constexpr TVector& operator-=(const TVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
    constexpr TVector& operator*=(const TVector& V) { X *= V.X; Y *= V.Y; Z *= V.Z; return *this; }
    constexpr TVector& operator/=(const TVector& V) { X /= V.X; Y /= V.Y; Z /= V.Z; return *this; }
    // Scale is passed by value, so V *= V.X scales all three components by the old X even though X
    // is overwritten first.
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector& operator*=(S Scale) { X = T(X * Scale); Y = T(Y * Scale); Z = T(Z * Scale); return *this; }
    template <typename S, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
    constexpr TVector& operator/=(S Scale) { const T R = T(1) / T(Scale); X *= R; Y *= R; Z *= R; return *this; }
    // In C++ this operator binds more loosely than arithmetic and comparisons, so a dot product
    // inside a larger expression needs its own parentheses, as in (*this | A) / D.
    constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
    constexpr TVector operator^(const TVector& V) const
    {
        // Swapping the operands flips the sign. For (1, 0, 0) ^ (0, 1, 0) only the last term is
        // non-zero, 1 * 1 - 0 * 0, giving (0, 0, 1).
        return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X};
    }
    // Exact comparison: 0 equals -0, and a vector holding NaN is unequal even to itself. Use
    // Equals for computed values.
    constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    constexpr bool operator!=(const TVector& V) const { return !(*this == V); }

    static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }
    static constexpr TVector CrossProduct(const TVector& A, const TVector& B) { return A ^ B; }
    constexpr T Dot(const TVector& V) const { return *this | V; }
    constexpr TVector Cross(const TVector& V) const { return *this ^ V; }

    T Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    T Length() const { return Size(); }
    // Avoids the square root, which is enough for comparing lengths as long as the other side is
    // squared too. With float components, values above about 1.8e19 overflow to infinity when
    // squared.
    constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z; }
    constexpr T SquaredLength() const { return SizeSquared(); }
    T Size2D() const { return std::sqrt(X * X + Y * Y); }
    constexpr T SizeSquared2D() const { return X * X + Y * Y; }
    static T Dist(const TVector& A, const TVector& B) { return (B - A).Size(); }
    static T Distance(const TVector& A, const TVector& B) { return (B - A).Size(); }
    static constexpr T DistSquared(const TVector& A, const TVector& B) { return (B - A).SizeSquared(); }
    static T Dist2D(const TVector& A, const TVector& B) { return (B - A).Size2D(); }
    static constexpr T DistSquared2D(const TVector& A, const TVector& B) { return (B - A).SizeSquared2D(); }

    constexpr T GetMax() const { return FMath::Max3(X, Y, Z); }
    constexpr T GetMin() const { return FMath::Min3(X, Y, Z); }
    // Takes magnitudes first, so (-7, 2, 5) gives 7 where GetMax gives 5.
    constexpr T GetAbsMax() const { return FMath::Max3(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
    constexpr T GetAbsMin() const { return FMath::Min3(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
    constexpr TVector GetAbs() const { return {FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)}; }
    constexpr TVector ComponentMin(const TVector& V) const { return {FMath::Min(X, V.X), FMath::Min(Y, V.Y), FMath::Min(Z, V.Z)}; }
    constexpr TVector ComponentMax(const TVector& V) const { return {FMath::Max(X, V.X), FMath::Max(Y, V.Y), FMath::Max(Z, V.Z)}; }
    static constexpr TVector Min(const TVector& A, const TVector& B) { return A.ComponentMin(B); }
    static constexpr TVector Max(const TVector& A, const TVector& B) { return A.ComponentMax(B); }
    static constexpr TVector Min3(const TVector& A, const TVector& B, const TVector& C) { return A.ComponentMin(B).ComponentMin(C); }
    static constexpr TVector Max3(const TVector& A, const TVector& B, const TVector& C) { return A.ComponentMax(B).ComponentMax(C); }
    // Each component's sign, with zero counted as +1.
    constexpr TVector GetSignVector() const { return {X >= 0 ? T(1) : T(-1), Y >= 0 ? T(1) : T(-1), Z >= 0 ? T(1) : T(-1)}; }
    // Component-wise 1/x, with zero components mapped to the largest finite value.
    TVector Reciprocal() const
    {
        // Only an exact zero is replaced, and the replacement is positive even for -0. A tiny
        // non-zero input can still overflow to infinity.
        const auto Inv = [](T A) { return A != T(0) ? T(1) / A : std::numeric_limits<T>::max(); };
        return {Inv(X), Inv(Y), Inv(Z)};
    }

    constexpr bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
    constexpr bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        // Each component is tested on its own, so the accepted region is a cube and the length may
        // reach about 1.73 times Tolerance. A NaN component makes the result false.
        return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
    }
    constexpr bool Equals(const TVector& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
    }
    constexpr bool AllComponentsEqual(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        // All three pairs are needed because closeness within a tolerance does not carry over:
        // with Tolerance 1, (0, 1, -1) passes the first two tests but Y and Z differ by 2.
        return FMath::Abs(X - Y) <= Tolerance && FMath::Abs(X - Z) <= Tolerance && FMath::Abs(Y - Z) <= Tolerance;
    }
    // The tolerance applies to the squared length, which drifts about twice as fast as the length.
    // With 0.01, a length of 1.004 passes (1.008 squared) and 1.006 fails (1.012 squared).
    bool IsUnit(T LengthSquaredTolerance = T(UE_KINDA_SMALL_NUMBER)) const { return FMath::Abs(T(1) - SizeSquared()) < LengthSquaredTolerance; }
    bool IsNormalized() const { return FMath::Abs(T(1) - SizeSquared()) < T(UE_THRESH_VECTOR_NORMALIZED); }
    // Infinite components count as well as NaN, since isfinite rejects both.
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }

    // Normalises in place when the squared length exceeds Tolerance; returns false (unchanged) otherwise.
    bool Normalize(T Tolerance = T(UE_SMALL_NUMBER))
    {
        const T SquareSum = SizeSquared();
        // Tolerance is a squared length, so 0.0001 stands for a length of 0.01. A NaN sum fails
        // this comparison, so such a vector is scaled, stays NaN and returns true.
        if (SquareSum <= Tolerance) return false;
        *this *= T(1) / std::sqrt(SquareSum);
        return true;
    }
    // Unit copy, or ResultIfZero when the squared length is at most Tolerance. An exact unit vector is returned as is.
    TVector GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER), const TVector& ResultIfZero = TVector()) const
    {
        const T SquareSum = SizeSquared();
        // Tested before the tolerance, so an exact unit vector comes back even if Tolerance is
        // above 1, and it picks up no rounding error.
        if (SquareSum == T(1)) return *this;
        if (SquareSum < Tolerance) return ResultIfZero;
        return *this * (T(1) / std::sqrt(SquareSum));
    }
    // GetSafeNormal of the XY part, with Z = 0.
    TVector GetSafeNormal2D(T Tolerance = T(UE_SMALL_NUMBER), const TVector& ResultIfZero = TVector()) const
    {
        const T SquareSum = SizeSquared2D();
        // The XY part is already unit length here, but Z may not be zero, so it still has to be
        // cleared.
        if (SquareSum == T(1)) return Z == 0 ? *this : TVector(X, Y, 0);
        // The fallback is returned exactly as passed, including its Z.
        if (SquareSum < Tolerance) return ResultIfZero;
        const T Scale = T(1) / std::sqrt(SquareSum);
        return {X * Scale, Y * Scale, 0};
    }
    // Unit copy without a zero check: the caller guarantees a non-zero vector.
    TVector GetUnsafeNormal() const { return *this * (T(1) / Size()); }
    TVector GetClampedToMaxSize(T MaxSize) const
    {
        // A tiny or negative limit gives zero. Without this test, a negative MaxSize would square
        // to a positive limit below and then flip the vector.
        if (MaxSize < T(UE_KINDA_SMALL_NUMBER)) return TVector();
        const T S2 = SizeSquared();
        // The square root is taken only when the vector is too long. For (3, 4, 0) and MaxSize
        // 2.5, 25 > 6.25, so the factor is 2.5 / 5 and the result is (1.5, 2, 0).
        if (S2 > MaxSize * MaxSize) return *this * (MaxSize / std::sqrt(S2));
        return *this;
    }
    TVector GetClampedToSize(T MinSize, T MaxSize) const
    {
        const T S = Size();
        // A vector this short has no usable direction to stretch, so the result is zero even when
        // MinSize is positive.
        if (S < T(UE_SMALL_NUMBER)) return TVector();
        const T Clamped = FMath::Clamp(S, MinSize, MaxSize);
        // For (3, 4, 0) with limits 10 and 20, the length 5 is raised to 10 and the factor 2 gives
        // (6, 8, 0).
        return *this * (Clamped / S);
    }
    void ToDirectionAndLength(TVector& OutDir, T& OutLength) const
    {
        OutLength = Size();
        // OutLength keeps the measured value even when it is too small to yield a direction, so a
        // zero OutDir can come with a tiny non-zero length.
        OutDir = OutLength > T(UE_SMALL_NUMBER) ? *this * (T(1) / OutLength) : TVector();
    }

    // Projection onto A (any length); zero when A is zero.
    TVector ProjectOnTo(const TVector& A) const
    {
        const T D = A.SizeSquared();
        // Dividing by the squared length cancels the length of A. Projecting (3, 4, 0) onto (2, 0,
        // 0) gives 6 / 4 = 1.5, hence (3, 0, 0).
        return D > T(0) ? A * ((*this | A) / D) : TVector();
    }
    // Projection onto a unit vector.
    constexpr TVector ProjectOnToNormal(const TVector& Normal) const { return Normal * (*this | Normal); }
    // This vector with its component along the unit PlaneNormal removed.
    static constexpr TVector VectorPlaneProject(const TVector& V, const TVector& PlaneNormal) { return V - V.ProjectOnToNormal(PlaneNormal); }
    // Signed distance from Point to the plane through PlaneBase with unit PlaneNormal.
    static constexpr T PointPlaneDist(const TVector& Point, const TVector& PlaneBase, const TVector& PlaneNormal) { return (Point - PlaneBase) | PlaneNormal; }
    static constexpr TVector PointPlaneProject(const TVector& Point, const TVector& PlaneBase, const TVector& PlaneNormal)
    {
        // With Point (0, 0, 5), PlaneBase (0, 0, 2) and normal (0, 0, 1), the signed distance is 3
        // and the result is (0, 0, 2). The normal must be unit length, since it enters both the
        // distance and the offset.
        return Point - PlaneNormal * PointPlaneDist(Point, PlaneBase, PlaneNormal);
    }
    // Mirror about the plane with the given unit normal.
    constexpr TVector MirrorByVector(const TVector& MirrorNormal) const { return *this - MirrorNormal * (T(2) * (*this | MirrorNormal)); }
    // Both vectors must be unit length for the dot product to be a cosine. The absolute value
    // makes opposite directions count as parallel.
    static bool Parallel(const TVector& A, const TVector& B, T Threshold = T(UE_THRESH_NORMALS_ARE_PARALLEL)) { return FMath::Abs(A | B) >= Threshold; }
    // Unit vectors are expected here too; longer inputs enlarge the dot product and tighten the
    // test.
    static bool Orthogonal(const TVector& A, const TVector& B, T Threshold = T(UE_THRESH_NORMALS_ARE_ORTHOGONAL)) { return FMath::Abs(A | B) <= Threshold; }
    // Cosine of the angle between the XY parts of two vectors.
    T CosineAngle2D(TVector B) const
    {
        TVector A(X, Y, 0);
        // B is passed by value, so flattening and normalising it leaves the caller's vector
        // untouched.
        B.Z = 0;
        // Normalize leaves a near-zero vector as it is, so if either XY part is zero the dot
        // product comes out as 0.
        A.Normalize();
        B.Normalize();
        return A | B;
    }
    // Angle in radians of the XY part, measured from +X towards +Y.
    T HeadingAngle() const { return std::atan2(Y, X); }
    // Any two unit vectors that make a right-handed orthonormal basis with this unit vector.
    void FindBestAxisVectors(TVector& Axis1, TVector& Axis2) const
    {
        const T NX = FMath::Abs(X), NY = FMath::Abs(Y), NZ = FMath::Abs(Z);
        // Picks a starting axis that cannot be parallel to this vector: X when Z strictly
        // dominates, otherwise Z. A parallel start would leave nothing after the subtraction
        // below.
        if (NZ > NX && NZ > NY) Axis1 = TVector(1, 0, 0);
        else Axis1 = TVector(0, 0, 1);
        // Subtracts the part of Axis1 that lies along this vector, which needs unit length for
        // that, then restores unit length. Axis1 must not refer to this vector, because it is
        // written before the last use of it.
        Axis1 = (Axis1 - *this * (Axis1 | *this)).GetSafeNormal();
        // Both factors are unit length and perpendicular, so the product needs no normalising.
        Axis2 = Axis1 ^ *this;
    }
    // Clamps each axis separately, so the direction can change: (10, 2, 0) with Radius 5 becomes
    // (5, 2, 0). Use GetClampedToMaxSize to keep the direction.
    TVector BoundToCube(T Radius) const
    {
        return {FMath::Clamp(X, -Radius, Radius), FMath::Clamp(Y, -Radius, Radius), FMath::Clamp(Z, -Radius, Radius)};
    }
    TVector GridSnap(T GridSize) const { return {FMath::GridSnap(X, GridSize), FMath::GridSnap(Y, GridSize), FMath::GridSnap(Z, GridSize)}; }

    // The rotation whose forward (X) axis points along this vector; roll is zero.
    TRotator<T> Rotation() const
    {
        // The first angle is the elevation of Z over the horizontal length and the second the
        // heading, so no prior normalising is needed. (1, 1, 0) gives 0 and 45 degrees, (0, 0, 1)
        // gives 90 and 0, and a zero vector gives all zeros.
        return TRotator<T>(FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y))), FMath::RadiansToDegrees(std::atan2(Y, X)), T(0));
    }
    TRotator<T> ToOrientationRotator() const { return Rotation(); }
    // The quaternion of Rotation().
    TQuat<T> ToOrientationQuat() const { return Rotation().Quaternion(); }

    FString ToString() const
    {
        // Very large values do not fit in the buffer; snprintf then cuts the text short but still
        // terminates it.
        char Buffer[96];
        std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f Z=%3.3f", double(X), double(Y), double(Z));
        return Buffer;
    }
};

// The constexpr constructor with constant arguments makes these constant-initialised, so they are
// ready before any dynamic initialiser runs. The inline keyword lets the definitions live in a
// header.
template <typename T> inline const TVector<T> TVector<T>::ZeroVector(0, 0, 0);
template <typename T> inline const TVector<T> TVector<T>::OneVector(1, 1, 1);
template <typename T> inline const TVector<T> TVector<T>::UpVector(0, 0, 1);
template <typename T> inline const TVector<T> TVector<T>::DownVector(0, 0, -1);
template <typename T> inline const TVector<T> TVector<T>::ForwardVector(1, 0, 0);
template <typename T> inline const TVector<T> TVector<T>::BackwardVector(-1, 0, 0);
template <typename T> inline const TVector<T> TVector<T>::RightVector(0, 1, 0);
template <typename T> inline const TVector<T> TVector<T>::LeftVector(0, -1, 0);
template <typename T> inline const TVector<T> TVector<T>::XAxisVector(1, 0, 0);
template <typename T> inline const TVector<T> TVector<T>::YAxisVector(0, 1, 0);
template <typename T> inline const TVector<T> TVector<T>::ZAxisVector(0, 0, 1);

// A free function because the scalar is on the left, where a member operator cannot apply.
template <typename S, typename T, typename = std::enable_if_t<std::is_arithmetic_v<S>>>
constexpr TVector<T> operator*(S Scale, const TVector<T>& V) { return V * Scale; }
} // namespace UE::Math

inline uint32_t GetTypeHash(const FVector& V)
{
    // The multipliers make component order matter, so permuted vectors usually hash differently. 0
    // and -0 hash alike, in keeping with operator==.
    const size_t H = std::hash<double>()(V.X) ^ (std::hash<double>()(V.Y) * 31) ^ (std::hash<double>()(V.Z) * 131);
    // Folds the upper half into the lower so that it still counts after truncation; the shift
    // relies on a 64-bit size_t.
    return uint32_t(H ^ (H >> 32));
}

template <typename T> struct std::hash<UE::Math::TVector<T>>
{
    size_t operator()(const UE::Math::TVector<T>& V) const noexcept
    {
        // Uses the same mix as GetTypeHash but keeps the full size_t, so the two results are not
        // interchangeable.
        return std::hash<T>()(V.X) ^ (std::hash<T>()(V.Y) * 31) ^ (std::hash<T>()(V.Z) * 131);
    }
};

// Types referenced by TVector's members, so that every user of Vector.h gets them complete.
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Math/Rotator.h"
#include "Math/Quat.h"
