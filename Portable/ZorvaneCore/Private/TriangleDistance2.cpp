/*
 * Signed distance from a 2D point to a triangle: the nearest of the three edges gives the
 * magnitude and the reported position, and a separate strict inside test makes it negative for
 * interior points.
 */
#include "ZorvaneCore/TriangleDistance2.h"

#include "ZorvaneCore/Segment2d.h"

#include <algorithm>
#include <cmath>

namespace ZV
{
namespace
{
bool IsStrictlyInside(const Vector2d triangle[3], const Vector2d& point)
{
    double orientation[3];
    for (int edge = 0; edge < 3; ++edge)
    {
        const Vector2d& start = triangle[edge];
        const Vector2d& end = triangle[(edge + 1) % 3];
        orientation[edge] = Cross(end - start, point - start);
    }
    // Accepting either common sign makes the test independent of winding order. A single zero, as
    // for a point on an edge line, counts as outside.
    const bool allPositive = orientation[0] > 0 && orientation[1] > 0 && orientation[2] > 0;
    const bool allNegative = orientation[0] < 0 && orientation[1] < 0 && orientation[2] < 0;
    return allPositive || allNegative;
}
} // namespace

double PointTriangleSignedDistance2(const Vector2d triangle[3], const Vector2d& point, int& outEdge, double& outEdgeParameter)
{
    int nearestEdge = 0;
    double nearestDistanceSquared = 0.0;
    double nearestT = 0.0;
    double nearestExtent = 0.0;
    for (int edge = 0; edge < 3; ++edge)
    {
        const Segment2d segment = Segment2d::FromPoints(triangle[edge], triangle[(edge + 1) % 3]);
        double t = 0.0;
        const double distanceSquared = segment.DistanceSquared(point, t);
        // Edge 0 seeds the search; the strict comparison then keeps the lower edge index on ties,
        // such as at a shared corner.
        if (edge == 0 || distanceSquared < nearestDistanceSquared)
        {
            nearestEdge = edge;
            nearestDistanceSquared = distanceSquared;
            nearestT = t;
            // Kept with nearestT to map it to 0..1 from the edge's start: extent 2 and t 1 give
            // (0.5 + 1) * 0.5 = 0.75.
            nearestExtent = segment.Extent;
        }
    }
    outEdge = nearestEdge;
    // A collapsed edge has no extent to divide by; its single point is its start.
    outEdgeParameter = nearestExtent > 0.0 ? std::clamp((nearestT / nearestExtent + 1.0) * 0.5, 0.0, 1.0) : 0.0;
    const double sign = IsStrictlyInside(triangle, point) ? -1.0 : 1.0;
    return sign * std::sqrt(nearestDistanceSquared);
}

} // namespace ZV
