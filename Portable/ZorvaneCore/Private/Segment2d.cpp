/*
 * Represents a 2D segment by centre, unit direction and half length, and measures squared
 * distances to it.
 */
#include "ZorvaneCore/Segment2d.h"

#include "ZorvaneCore/MathConstants.h"

#include <algorithm>

namespace ZV
{

Segment2d Segment2d::FromPoints(const Vector2d& a, const Vector2d& b)
{
    Segment2d segment;
    segment.Center = (a + b) * 0.5;
    const Vector2d delta = b - a;
    const double length = delta.Length();
    // A zero direction makes every point project onto the centre.
    segment.Direction = length > ZeroLengthTolerance ? delta / length : Vector2d();
    segment.Extent = length * 0.5;
    return segment;
}

double Segment2d::DistanceSquared(const Vector2d& point, double& outT) const
{
    // outT is a signed distance from the centre, not a 0 to 1 fraction.
    outT = std::clamp(Dot(point - Center, Direction), -Extent, Extent);
    return ZV::DistanceSquared(point, Center + Direction * outT);
}

} // namespace ZV
