// TBox: an axis-aligned box with a validity flag. A default box is invalid (empty); adding a point makes it valid.
// TBox2: the same in 2D. FBox holds doubles.
#pragma once

#include "Containers/String.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UE::Math
{
// Keeps bounds as two corners plus a flag that says whether the corners mean anything, in 3D and
// 2D. The += operators depend on the flag: the first point or valid box replaces the corners,
// later ones widen them, and an invalid box adds nothing. Size, containment, intersection and
// distance queries read the corners without looking at the flag, so a box that may be empty has to
// be checked before they are used. The 3D box can also be carried through a matrix or transform,
// which yields new axis-aligned bounds.
template <typename T> struct TBox
{
    using FReal = T;
    TVector<T> Min;
    TVector<T> Max;
    uint8_t IsValid = 0;

    constexpr TBox() = default;
    constexpr explicit TBox(EForceInit) {}
    // The corners are neither compared nor sorted: the box is marked valid even when InMin exceeds
    // InMax, so callers must pass them in order.
    constexpr TBox(const TVector<T>& InMin, const TVector<T>& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
    // The bounds of a set of points (invalid when empty).
    explicit TBox(const std::vector<TVector<T>>& Points)
    {
        for (const TVector<T>& P : Points) *this += P;
    }
    TBox(const TVector<T>* Points, int32_t Count)
    {
        // Starts from the invalid default, so a Count of zero or less leaves the box invalid and
        // never reads Points.
        for (int32_t I = 0; I < Count; ++I) *this += Points[I];
    }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TBox(const TBox<U>& B) : Min(TVector<T>(B.Min)), Max(TVector<T>(B.Max)), IsValid(B.IsValid)
    {
    }

    // Extent is half the size: origin 10 with extent 2 spans 8..12.
    static TBox BuildAABB(const TVector<T>& Origin, const TVector<T>& Extent) { return TBox(Origin - Extent, Origin + Extent); }

    TBox& operator+=(const TVector<T>& P)
    {
        if (IsValid)
        {
            Min = Min.ComponentMin(P);
            Max = Max.ComponentMax(P);
        }
        else
        {
            // The first point replaces both corners; taking min and max here would wrongly count
            // the default corners as part of the set.
            Min = Max = P;
            IsValid = 1;
        }
        return *this;
    }
    TBox& operator+=(const TBox& B)
    {
        if (!B.IsValid) return *this;
        if (IsValid)
        {
            Min = Min.ComponentMin(B.Min);
            Max = Max.ComponentMax(B.Max);
        }
        else
        {
            *this = B;
        }
        return *this;
    }
    TBox operator+(const TVector<T>& P) const { TBox R(*this); R += P; return R; }
    TBox operator+(const TBox& B) const { TBox R(*this); R += B; return R; }
    // Box equality compares Min and Max only.
    bool operator==(const TBox& B) const { return Min == B.Min && Max == B.Max; }
    bool operator!=(const TBox& B) const { return !(*this == B); }
    bool Equals(const TBox& B, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const { return Min.Equals(B.Min, Tolerance) && Max.Equals(B.Max, Tolerance); }

    TVector<T> GetCenter() const { return (Min + Max) * T(0.5); }
    // Half the size along each axis.
    TVector<T> GetExtent() const { return (Max - Min) * T(0.5); }
    TVector<T> GetSize() const { return Max - Min; }
    // A signed product with no clamping: a flat box gives 0, and one crossed axis makes it
    // negative.
    T GetVolume() const { const TVector<T> S = GetSize(); return S.X * S.Y * S.Z; }
    void GetCenterAndExtents(TVector<T>& Center, TVector<T>& Extents) const
    {
        // Extents must be set first, since the centre is derived from it: corners 2 and 8 give
        // extent 3, then centre 2 + 3 = 5.
        Extents = GetExtent();
        Center = Min + Extents;
    }
    // Each side moves by W, so the size grows by 2 * W: 0..10 with W = 1 becomes -1..11. The
    // result is marked valid whatever this box's flag says.
    TBox ExpandBy(T W) const { return TBox(Min - TVector<T>(W), Max + TVector<T>(W)); }
    TBox ExpandBy(const TVector<T>& V) const { return TBox(Min - V, Max + V); }
    TBox ExpandBy(const TVector<T>& Neg, const TVector<T>& Pos) const { return TBox(Min - Neg, Max + Pos); }
    TBox ShiftBy(const TVector<T>& Offset) const { return TBox(Min + Offset, Max + Offset); }
    TBox MoveTo(const TVector<T>& Destination) const { const TVector<T> Offset = Destination - GetCenter(); return ShiftBy(Offset); }

    // Strictly inside on every axis.
    bool IsInside(const TVector<T>& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z; }
    bool IsInsideOrOn(const TVector<T>& P) const
    {
        return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z;
    }
    // Strict on every face, so a box is not inside itself, nor inside one whose face it touches.
    bool IsInside(const TBox& B) const { return IsInside(B.Min) && IsInside(B.Max); }
    bool IsInsideXY(const TVector<T>& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
    // True when the closed boxes share at least a point.
    bool Intersect(const TBox& B) const
    {
        return !(Min.X > B.Max.X || B.Min.X > Max.X || Min.Y > B.Max.Y || B.Min.Y > Max.Y || Min.Z > B.Max.Z || B.Min.Z > Max.Z);
    }
    bool IntersectXY(const TBox& B) const { return !(Min.X > B.Max.X || B.Min.X > Max.X || Min.Y > B.Max.Y || B.Min.Y > Max.Y); }
    // The common part; an invalid box when they do not intersect.
    TBox Overlap(const TBox& B) const
    {
        // Without this exit, the crossed corners of two separate boxes would be marked valid by
        // the constructor. Boxes that only touch, such as 0..1 and 1..2, do give a valid box of
        // zero thickness.
        if (!Intersect(B)) return TBox();
        return TBox(Min.ComponentMax(B.Min), Max.ComponentMin(B.Max));
    }
    TVector<T> GetClosestPointTo(const TVector<T>& P) const
    {
        // Clamping leaves a point within the box unchanged, which is why
        // ComputeSquaredDistanceToPoint returns 0 there.
        return TVector<T>(FMath::Clamp(P.X, Min.X, Max.X), FMath::Clamp(P.Y, Min.Y, Max.Y), FMath::Clamp(P.Z, Min.Z, Max.Z));
    }
    T ComputeSquaredDistanceToPoint(const TVector<T>& P) const { return (GetClosestPointTo(P) - P).SizeSquared(); }
    T ComputeSquaredDistanceToBox(const TBox& B) const
    {
        // Overlapping axes give negative differences, which the zero vector removes: 0..1 and 4..5
        // are 3 apart on that axis and add 9.
        const TVector<T> Gap = (B.Min - Max).ComponentMax(Min - B.Max).ComponentMax(TVector<T>());
        return Gap.SizeSquared();
    }

    // The bounds of this box after a matrix (all eight corners are covered); invalid boxes stay invalid.
    TBox TransformBy(const TMatrix<T>& M) const
    {
        // The two-corner constructor used below would otherwise mark the result valid.
        if (!IsValid) return TBox();
        const TVector<T> Center = GetCenter(), Extent = GetExtent();
        const TVector<T> NewCenter = M.TransformPosition(Center);
        TVector<T> NewExtent;
        // Absolute values give the farthest reach of the eight corners along output axis C without
        // transforming each one. A quarter turn about Z maps extent (2, 1, 0) to (1, 2, 0).
        // Translation affects only the centre, and M has to be affine for this to hold.
        for (int C = 0; C < 3; ++C)
            NewExtent[C] = FMath::Abs(Extent.X * M.M[0][C]) + FMath::Abs(Extent.Y * M.M[1][C]) + FMath::Abs(Extent.Z * M.M[2][C]);
        return TBox(NewCenter - NewExtent, NewCenter + NewExtent);
    }
    TBox TransformBy(const TTransform<T>& Transform) const { return TransformBy(Transform.ToMatrixWithScale()); }
    // This bounds the box again, so after a rotation it need not give back the box that
    // TransformBy started from.
    TBox InverseTransformBy(const TTransform<T>& Transform) const { return TransformBy(Transform.ToInverseMatrixWithScale()); }

    FString ToString() const { return "IsValid=" + std::to_string(int(IsValid)) + ", Min=(" + Min.ToString() + "), Max=(" + Max.ToString() + ")"; }
};

// Uses the same flag rules as TBox: += is what consults bIsValid, while the queries and operator==
// look only at the corners.
template <typename T> struct TBox2
{
    using FReal = T;
    TVector2<T> Min;
    TVector2<T> Max;
    bool bIsValid = false;

    constexpr TBox2() = default;
    constexpr explicit TBox2(EForceInit) {}
    constexpr TBox2(const TVector2<T>& InMin, const TVector2<T>& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}

    TBox2& operator+=(const TVector2<T>& P)
    {
        if (bIsValid)
        {
            Min = TVector2<T>::Min(Min, P);
            Max = TVector2<T>::Max(Max, P);
        }
        else
        {
            // As in 3D, the first point sets both corners, giving a valid box of zero size.
            Min = Max = P;
            bIsValid = true;
        }
        return *this;
    }
    TBox2& operator+=(const TBox2& B)
    {
        if (!B.bIsValid) return *this;
        if (bIsValid)
        {
            Min = TVector2<T>::Min(Min, B.Min);
            Max = TVector2<T>::Max(Max, B.Max);
        }
        else
        {
            *this = B;
        }
        return *this;
    }
    TBox2 operator+(const TVector2<T>& P) const { TBox2 R(*this); R += P; return R; }
    bool operator==(const TBox2& B) const { return Min == B.Min && Max == B.Max; }
    TVector2<T> GetCenter() const { return (Min + Max) * T(0.5); }
    TVector2<T> GetExtent() const { return (Max - Min) * T(0.5); }
    TVector2<T> GetSize() const { return Max - Min; }
    T GetArea() const { const TVector2<T> S = GetSize(); return S.X * S.Y; }
    bool IsInside(const TVector2<T>& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
    bool IsInsideOrOn(const TVector2<T>& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
    bool Intersect(const TBox2& B) const { return !(Min.X > B.Max.X || B.Min.X > Max.X || Min.Y > B.Max.Y || B.Min.Y > Max.Y); }
    TBox2 ExpandBy(T W) const { return TBox2(Min - TVector2<T>(W), Max + TVector2<T>(W)); }
    TBox2 ShiftBy(const TVector2<T>& Offset) const { return TBox2(Min + Offset, Max + Offset); }
    TVector2<T> GetClosestPointTo(const TVector2<T>& P) const
    {
        // Assumes Min does not exceed Max. For a box 0..1 on both axes, (5, 0.5) maps to (1, 0.5).
        return TVector2<T>(FMath::Clamp(P.X, Min.X, Max.X), FMath::Clamp(P.Y, Min.Y, Max.Y));
    }
};
} // namespace UE::Math
