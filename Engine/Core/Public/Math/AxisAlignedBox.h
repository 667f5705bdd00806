// TAxisAlignedBox3 / TAxisAlignedBox2: boxes of the geometry code. The empty box is inverted
// (Min = +max, Max = -max), so containing a point always works; a default box is empty.
#pragma once

#include "Math/Box.h"
#include "Math/MathUtil.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <limits>

namespace UE::Geometry
{
// Represents axis-aligned regions by two opposite corners, in 3D and 2D, with emptiness encoded as
// crossed corners instead of a flag. Bounds are built by starting from the default box and passing
// points or boxes to Contain, whose componentwise min and max need no special first case.
// Containment tests count the faces as part of the box, and side lengths are clamped at zero so
// that Empty() has no size. Expand and Transformed test IsEmpty first, because arithmetic on
// crossed corners could produce a box that looks real.
template <typename T> struct TAxisAlignedBox3
{
    using FReal = T;
    UE::Math::TVector<T> Min = UE::Math::TVector<T>(std::numeric_limits<T>::max());
    UE::Math::TVector<T> Max = UE::Math::TVector<T>(-std::numeric_limits<T>::max());

    constexpr TAxisAlignedBox3() = default;
    constexpr TAxisAlignedBox3(const UE::Math::TVector<T>& InMin, const UE::Math::TVector<T>& InMax) : Min(InMin), Max(InMax) {}
    // A cube of half-width HalfWidth around Center.
    constexpr TAxisAlignedBox3(const UE::Math::TVector<T>& Center, T HalfWidth)
        : Min(Center - UE::Math::TVector<T>(HalfWidth)), Max(Center + UE::Math::TVector<T>(HalfWidth))
    {
    }
    // An invalid FBox becomes the empty box.
    explicit TAxisAlignedBox3(const UE::Math::TBox<T>& Box)
    {
        // The corners of an invalid box carry no meaning, so they are not copied and the inverted
        // defaults stay.
        if (Box.IsValid) { Min = Box.Min; Max = Box.Max; }
    }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    explicit TAxisAlignedBox3(const TAxisAlignedBox3<U>& B)
    {
        // An empty source is not cast, since double's max does not fit in a float; the target
        // keeps its own inverted limits.
        if (!B.IsEmpty()) { Min = UE::Math::TVector<T>(B.Min); Max = UE::Math::TVector<T>(B.Max); }
    }
    // The empty box becomes an invalid FBox.
    operator UE::Math::TBox<T>() const { return IsEmpty() ? UE::Math::TBox<T>() : UE::Math::TBox<T>(Min, Max); }

    static constexpr TAxisAlignedBox3 Empty() { return TAxisAlignedBox3(); }
    static constexpr TAxisAlignedBox3 Infinite()
    {
        return TAxisAlignedBox3(UE::Math::TVector<T>(-std::numeric_limits<T>::max()), UE::Math::TVector<T>(std::numeric_limits<T>::max()));
    }

    // One crossed axis is enough. Equal corners describe a single point, which is not empty.
    constexpr bool IsEmpty() const { return Max.X < Min.X || Max.Y < Min.Y || Max.Z < Min.Z; }
    void Contain(const UE::Math::TVector<T>& P)
    {
        // On the empty box the first point wins both comparisons: containing (1, 2, 3) sets Min
        // and Max to (1, 2, 3).
        Min = Min.ComponentMin(P);
        Max = Max.ComponentMax(P);
    }
    void Contain(const TAxisAlignedBox3& B)
    {
        Min = Min.ComponentMin(B.Min);
        Max = Max.ComponentMax(B.Max);
    }
    // Closed containment.
    constexpr bool Contains(const UE::Math::TVector<T>& P) const
    {
        return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z;
    }
    constexpr bool Contains(const TAxisAlignedBox3& B) const { return Contains(B.Min) && Contains(B.Max); }
    // True when the closed boxes share a point (never for an empty box).
    constexpr bool Intersects(const TAxisAlignedBox3& B) const
    {
        return !(B.Min.X > Max.X || B.Max.X < Min.X || B.Min.Y > Max.Y || B.Max.Y < Min.Y || B.Min.Z > Max.Z || B.Max.Z < Min.Z);
    }
    // The common part; empty when they do not intersect.
    TAxisAlignedBox3 Intersect(const TAxisAlignedBox3& B) const
    {
        TAxisAlignedBox3 R(Min.ComponentMax(B.Min), Max.ComponentMin(B.Max));
        // Crossed corners are normalised because they could still disturb a later Contain: x
        // ranges 0..1 and 3..4 leave Min.X = 3 and Max.X = 1, and merging that into 0..0.5 would
        // stretch it to 0..1.
        return R.IsEmpty() ? Empty() : R;
    }

    constexpr UE::Math::TVector<T> Center() const { return (Min + Max) * T(0.5); }
    // Half the size along each axis.
    constexpr UE::Math::TVector<T> Extents() const { return (Max - Min) * T(0.5); }
    // Not clamped: for Empty() the subtraction overflows to negative infinity, whereas Width,
    // Height and Depth give 0.
    constexpr UE::Math::TVector<T> Diagonal() const { return Max - Min; }
    constexpr T Width() const { return TMathUtil<T>::Max(Max.X - Min.X, T(0)); }
    constexpr T Height() const { return TMathUtil<T>::Max(Max.Y - Min.Y, T(0)); }
    constexpr T Depth() const { return TMathUtil<T>::Max(Max.Z - Min.Z, T(0)); }
    constexpr T Dimension(int Axis) const { return TMathUtil<T>::Max(Max[Axis] - Min[Axis], T(0)); }
    constexpr T MaxDim() const { return TMathUtil<T>::Max3(Width(), Height(), Depth()); }
    constexpr T MinDim() const { return TMathUtil<T>::Min3(Width(), Height(), Depth()); }
    T DiagonalLength() const { return IsEmpty() ? T(0) : (Max - Min).Size(); }
    constexpr T Volume() const { return Width() * Height() * Depth(); }
    // Surface of all six faces, so a flat box counts both sides: 2 by 3 by 0 gives 2 * 6 = 12,
    // while Volume gives 0.
    constexpr T Area() const { return T(2) * (Width() * Height() + Width() * Depth() + Height() * Depth()); }
    // Corner I (0..7): bit 0 picks Max.X, bit 1 Max.Y, bit 2 Max.Z.
    constexpr UE::Math::TVector<T> GetCorner(int I) const
    {
        // I = 5 is binary 101, which picks Max.X, Min.Y, Max.Z.
        return UE::Math::TVector<T>((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z);
    }
    // Grows (or, for a negative Radius, shrinks) the box on every side; an empty box stays empty.
    void Expand(T Radius)
    {
        // Growing could otherwise uncross the corners: 3..2 with Radius 1 would become 2..3. In
        // the other direction, a negative Radius beyond half a side empties the box: 0..2 with -2
        // becomes 2..0.
        if (IsEmpty()) return;
        Min -= UE::Math::TVector<T>(Radius);
        Max += UE::Math::TVector<T>(Radius);
    }
    // Squared distance from P to the box; 0 inside.
    T DistanceSquared(const UE::Math::TVector<T>& P) const
    {
        // On each axis at most one of the two differences is positive for a non-empty box, and the
        // zero vector covers the case between the faces. For a box 0..1 on every axis and P = (3,
        // -1, 0.5) the gap is (2, 1, 0), so the result is 5.
        const UE::Math::TVector<T> Gap = (Min - P).ComponentMax(P - Max).ComponentMax(UE::Math::TVector<T>());
        return Gap.SizeSquared();
    }
    T Distance(const UE::Math::TVector<T>& P) const { return std::sqrt(DistanceSquared(P)); }
    T DistanceSquared(const TAxisAlignedBox3& B) const
    {
        const UE::Math::TVector<T> Gap = (B.Min - Max).ComponentMax(Min - B.Max).ComponentMax(UE::Math::TVector<T>());
        return Gap.SizeSquared();
    }
    // The bounds of the eight corners after a transform.
    TAxisAlignedBox3 Transformed(const UE::Math::TTransform<T>& Transform) const
    {
        // The corners of an empty box sit at the numeric limits; containing them all would give a
        // huge box instead of an empty one.
        if (IsEmpty()) return Empty();
        TAxisAlignedBox3 R;
        // A rotation can make any corner the outermost one, so all eight are needed. The result
        // encloses the turned box and may be larger than it, so repeated transforms can accumulate
        // slack.
        for (int I = 0; I < 8; ++I) R.Contain(Transform.TransformPosition(GetCorner(I)));
        return R;
    }
    constexpr bool operator==(const TAxisAlignedBox3& B) const { return Min == B.Min && Max == B.Max; }
    constexpr bool operator!=(const TAxisAlignedBox3& B) const { return !(*this == B); }
};

// The 2D counterpart follows the same rules: inverted corners mean empty, edges belong to the box,
// and sizes are clamped at zero.
template <typename T> struct TAxisAlignedBox2
{
    using FReal = T;
    UE::Math::TVector2<T> Min = UE::Math::TVector2<T>(std::numeric_limits<T>::max());
    UE::Math::TVector2<T> Max = UE::Math::TVector2<T>(-std::numeric_limits<T>::max());

    constexpr TAxisAlignedBox2() = default;
    constexpr TAxisAlignedBox2(const UE::Math::TVector2<T>& InMin, const UE::Math::TVector2<T>& InMax) : Min(InMin), Max(InMax) {}
    static constexpr TAxisAlignedBox2 Empty() { return TAxisAlignedBox2(); }

    constexpr bool IsEmpty() const { return Max.X < Min.X || Max.Y < Min.Y; }
    void Contain(const UE::Math::TVector2<T>& P)
    {
        Min = UE::Math::TVector2<T>::Min(Min, P);
        Max = UE::Math::TVector2<T>::Max(Max, P);
    }
    void Contain(const TAxisAlignedBox2& B)
    {
        Min = UE::Math::TVector2<T>::Min(Min, B.Min);
        Max = UE::Math::TVector2<T>::Max(Max, B.Max);
    }
    constexpr bool Contains(const UE::Math::TVector2<T>& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
    constexpr bool Intersects(const TAxisAlignedBox2& B) const { return !(B.Min.X > Max.X || B.Max.X < Min.X || B.Min.Y > Max.Y || B.Max.Y < Min.Y); }
    constexpr UE::Math::TVector2<T> Center() const { return (Min + Max) * T(0.5); }
    constexpr UE::Math::TVector2<T> Extents() const { return (Max - Min) * T(0.5); }
    constexpr T Width() const { return TMathUtil<T>::Max(Max.X - Min.X, T(0)); }
    constexpr T Height() const { return TMathUtil<T>::Max(Max.Y - Min.Y, T(0)); }
    // The enclosed area, not a doubled one as in the 3D box; zero when either side is flat or
    // crossed.
    constexpr T Area() const { return Width() * Height(); }
    constexpr T MaxDim() const { return TMathUtil<T>::Max(Width(), Height()); }
    void Expand(T Radius)
    {
        if (IsEmpty()) return;
        Min -= UE::Math::TVector2<T>(Radius);
        Max += UE::Math::TVector2<T>(Radius);
    }
    constexpr bool operator==(const TAxisAlignedBox2& B) const { return Min == B.Min && Max == B.Max; }
};

using FAxisAlignedBox3d = TAxisAlignedBox3<double>;
using FAxisAlignedBox3f = TAxisAlignedBox3<float>;
using FAxisAlignedBox2d = TAxisAlignedBox2<double>;
using FAxisAlignedBox2f = TAxisAlignedBox2<float>;
} // namespace UE::Geometry
