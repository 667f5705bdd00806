#pragma once

#include "ZorvaneCore/Vector2.h"

namespace ZV
{

// 2D segment as centre, unit direction and half-length.
struct Segment2d
{
    Vector2d Center;
    Vector2d Direction;
    double Extent = 0.0;

    // Segment from a to b; a zero-length segment (length <= 2.220446049250313e-16) gets a zero direction.
    static Segment2d FromPoints(const Vector2d& a, const Vector2d& b);

    // Squared distance from `point` to the segment; outT receives the nearest point's parameter
    // in [-Extent, Extent] along Direction from Center.
    double DistanceSquared(const Vector2d& point, double& outT) const;
};

} // namespace ZV
