// TPlane: the plane of points P with (P | Normal) == W, stored as the normal (X, Y, Z) and W.
// Also used as a matrix row, where it is just four numbers.
#pragma once

#include "Math/Vector.h"

namespace UE::Math
{
template <typename T> struct TPlane : public TVector<T>
{
    T W = 0;

    constexpr TPlane() = default;
    constexpr TPlane(T InX, T InY, T InZ, T InW) : TVector<T>(InX, InY, InZ), W(InW) {}
    constexpr explicit TPlane(EForceInit) {}
    constexpr TPlane(const TVector4<T>& V) : TVector<T>(V.X, V.Y, V.Z), W(V.W) {}
    // Plane with the given normal through W along it.
    constexpr TPlane(const TVector<T>& Normal, T InW) : TVector<T>(Normal), W(InW) {}
    // Plane through Base with the given normal (not normalised here).
    constexpr TPlane(const TVector<T>& Base, const TVector<T>& Normal) : TVector<T>(Normal), W(Base | Normal) {}
    // Plane through three points, normal (B - A) ^ (C - A) made unit; a zero normal when they are collinear.
    TPlane(const TVector<T>& A, const TVector<T>& B, const TVector<T>& C)
        : TVector<T>(((B - A) ^ (C - A)).GetSafeNormal()), W(A | GetNormal())
    {
    }

    constexpr TVector<T> GetNormal() const { return TVector<T>(this->X, this->Y, this->Z); }
    constexpr TVector<T> GetOrigin() const { return GetNormal() * W; }
    // Signed distance of P from the plane (in units of the normal's length).
    constexpr T PlaneDot(const TVector<T>& P) const { return this->X * P.X + this->Y * P.Y + this->Z * P.Z - W; }
    bool IsValid() const { return !this->IsNearlyZero(); }
    // Normalises the normal and W together; false (unchanged) when the normal is degenerate.
    bool Normalize(T Tolerance = T(UE_SMALL_NUMBER))
    {
        const T S = this->SizeSquared();
        if (S <= Tolerance) return false;
        const T R = T(1) / std::sqrt(S);
        this->X *= R;
        this->Y *= R;
        this->Z *= R;
        W *= R;
        return true;
    }
    constexpr TPlane Flip() const { return TPlane(-this->X, -this->Y, -this->Z, -W); }
    constexpr TVector4<T> AsVector4() const { return TVector4<T>(this->X, this->Y, this->Z, W); }
    constexpr bool operator==(const TPlane& P) const { return this->X == P.X && this->Y == P.Y && this->Z == P.Z && W == P.W; }
    constexpr bool operator!=(const TPlane& P) const { return !(*this == P); }
    bool Equals(const TPlane& P, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return TVector<T>::Equals(P, Tolerance) && FMath::Abs(W - P.W) <= Tolerance;
    }
    // The plane carried by a transform matrix (which may scale and rotate), with a unit normal.
    TPlane TransformBy(const TMatrix<T>& M) const
    {
        const T S = this->SizeSquared();
        if (S <= T(0)) return *this;
        const TVector<T> Point = GetNormal() * (W / S);
        const TVector<T> NewPoint = M.TransformPosition(Point);
        const TVector<T> NewNormal = M.Inverse().GetTransposed().TransformVector(GetNormal()).GetSafeNormal();
        return TPlane(NewPoint, NewNormal);
    }
};

// Intersection of the line through Point1 and Point2 with the plane; the line must not be parallel to it.
template <typename T> TVector<T> LinePlaneIntersection(const TVector<T>& Point1, const TVector<T>& Point2, const TPlane<T>& Plane)
{
    const TVector<T> D = Point2 - Point1;
    return Point1 + D * ((Plane.W - (Point1 | Plane.GetNormal())) / (D | Plane.GetNormal()));
}
} // namespace UE::Math

#include "Math/Matrix.h"
