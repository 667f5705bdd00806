#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// Ray origin + t * direction for t >= 0; the direction need not be unit length.
struct Ray3d
{
    Vector3d Origin;
    Vector3d Direction;

    Vector3d PointAt(double t) const { return Origin + Direction * t; }
};

// Slab test: the entry parameter t >= 0 (0 when the origin is inside), or InfiniteDistanceSquared
// on a miss. A ray that only grazes an edge or runs parallel outside a slab misses.
double RayBoxIntersection(const Ray3d& ray, const AxisBox3d& box);

// The same test; on a hit returns true with t, the hit point and the outward normal of the hit face
// (the face plane nearest the point, in the order +X, -X, +Y, -Y, +Z, -Z, earlier faces winning ties).
// Returns false and leaves the outputs alone on a miss.
bool RayBoxIntersectionWithNormal(const Ray3d& ray, const AxisBox3d& box, double& outT, Vector3d& outPoint, Vector3d& outNormal);

} // namespace ZV
