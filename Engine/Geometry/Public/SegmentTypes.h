// TSegment3: a line segment as centre, unit direction and half-length (Extent).
#pragma once

#include "Math/Vector.h"

namespace UE::Geometry
{
template <typename T> struct TSegment3
{
    UE::Math::TVector<T> Center = UE::Math::TVector<T>(0, 0, 0);
    UE::Math::TVector<T> Direction = UE::Math::TVector<T>(1, 0, 0);
    T Extent = T(0);

    TSegment3() = default;
    // From its two end points (a zero-length segment keeps the +X direction).
    TSegment3(const UE::Math::TVector<T>& Point0, const UE::Math::TVector<T>& Point1)
        : Center((Point0 + Point1) * T(0.5)), Direction((Point1 - Point0).GetSafeNormal(T(0), UE::Math::TVector<T>(1, 0, 0))),
          Extent(T(0.5) * (Point1 - Point0).Size())
    {
    }
    TSegment3(const UE::Math::TVector<T>& InCenter, const UE::Math::TVector<T>& InDirection, T InExtent)
        : Center(InCenter), Direction(InDirection), Extent(InExtent)
    {
    }

    UE::Math::TVector<T> StartPoint() const { return Center - Direction * Extent; }
    UE::Math::TVector<T> EndPoint() const { return Center + Direction * Extent; }
    T Length() const { return T(2) * Extent; }
    // Point at a signed distance from the centre, clamped to the segment.
    UE::Math::TVector<T> PointAt(T DistanceFromCenter) const
    {
        return Center + Direction * (DistanceFromCenter < -Extent ? -Extent : (DistanceFromCenter > Extent ? Extent : DistanceFromCenter));
    }
    // Point at a parameter from 0 (start) to 1 (end).
    UE::Math::TVector<T> PointBetween(T UnitParameter) const { return Center + Direction * ((T(2) * UnitParameter - T(1)) * Extent); }
    UE::Math::TVector<T> NearestPoint(const UE::Math::TVector<T>& P) const { return PointAt((P - Center) | Direction); }
    T DistanceSquared(const UE::Math::TVector<T>& P) const { return (NearestPoint(P) - P).SizeSquared(); }
};

using FSegment3d = TSegment3<double>;
using FSegment3f = TSegment3<float>;
} // namespace UE::Geometry
