#pragma once

#include "ZorvaneCore/Vector2.h"

#include <cstdint>

namespace ZV
{

struct Circle2d
{
    Vector2d Center;
    double Radius = 0.0;
};

// Circle through a, b and c: centre and squared radius. When |det| <= epsilon (collinear or coincident
// points) the centre is (0, 0) and the squared radius InfiniteDistanceSquared.
void ComputeCircumcircle2(const Vector2d& a, const Vector2d& b, const Vector2d& c, double epsilon,
                          Vector2d& outCenter, double& outRadiusSquared);

// Smallest circle enclosing points[0 .. count): radius 0 at (0, 0) for no points and at the point for one.
// Points within squared distance `epsilon` of a support point are treated as duplicates.
Circle2d ComputeMinimalEnclosingCircle2(const Vector2d* points, std::int64_t count, double epsilon);

} // namespace ZV
