// The AABB tree's float boxes: how a double bound is rounded outward to the float a node keeps, shared
// by the build and the refit so both give a triangle the same box.
#pragma once

#include <cmath>
#include <limits>

namespace UE::Geometry::AABBTreeFloatBounds
{
// Rounds a double bound outward to float, with a little room for the float rounding of rays, so that the
// float boxes never cut off geometry that the exact triangle test would hit.
inline double BoundPadding(double V) { return 1e-6 * (std::fabs(V) + 1e-3); }
inline float DownToFloat(double V)
{
    V -= BoundPadding(V);
    float F = float(V);
    if (double(F) > V) F = std::nextafter(F, -std::numeric_limits<float>::infinity());
    return F;
}
inline float UpToFloat(double V)
{
    V += BoundPadding(V);
    float F = float(V);
    if (double(F) < V) F = std::nextafter(F, std::numeric_limits<float>::infinity());
    return F;
}
} // namespace UE::Geometry::AABBTreeFloatBounds
