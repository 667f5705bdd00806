// TRay: an origin and a unit direction. FRay holds doubles; the geometry code's FRay3d is the same type.
#pragma once

#include "Math/Vector.h"

namespace UE::Math
{
template <typename T> struct TRay
{
    using FReal = T;
    TVector<T> Origin;
    TVector<T> Direction = TVector<T>(1, 0, 0);

    constexpr TRay() = default;
    // The direction is normalised unless the caller says it already is.
    TRay(const TVector<T>& InOrigin, const TVector<T>& InDirection, bool bDirectionIsNormalized = false)
        : Origin(InOrigin), Direction(bDirectionIsNormalized ? InDirection : InDirection.GetSafeNormal())
    {
    }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    explicit TRay(const TRay<U>& R) : Origin(TVector<T>(R.Origin)), Direction(TVector<T>(R.Direction))
    {
    }

    TVector<T> PointAt(T RayParameter) const { return Origin + Direction * RayParameter; }
    // Parameter of the point on the (infinite) line nearest to Point; negative behind the origin.
    T GetParameter(const TVector<T>& Point) const { return (Point - Origin) | Direction; }
    T Project(const TVector<T>& Point) const { return GetParameter(Point); }
    // Nearest point of the ray (never behind the origin).
    TVector<T> ClosestPoint(const TVector<T>& Point) const
    {
        const T Param = GetParameter(Point);
        return Param < T(0) ? Origin : PointAt(Param);
    }
    TVector<T> NearestPoint(const TVector<T>& Point) const { return ClosestPoint(Point); }
    T DistSquared(const TVector<T>& Point) const { return (ClosestPoint(Point) - Point).SizeSquared(); }
    T DistanceSquared(const TVector<T>& Point) const { return DistSquared(Point); }
    T Dist(const TVector<T>& Point) const { return std::sqrt(DistSquared(Point)); }
    bool operator==(const TRay& R) const { return Origin == R.Origin && Direction == R.Direction; }
};
} // namespace UE::Math

namespace UE::Geometry
{
template <typename T> using TRay3 = UE::Math::TRay<T>;
using FRay3d = UE::Math::TRay<double>;
using FRay3f = UE::Math::TRay<float>;
} // namespace UE::Geometry
