// The AABB tree's float boxes: how a double bound is rounded outward to the float a node keeps, shared
// by the build and the refit so both give a triangle the same box.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace UE::Geometry::AABBTreeFloatBounds
{
// The neighbouring floats below and above F, as std::nextafter towards -inf and +inf gives them,
// without its library call: the build and the refit round millions of bounds.
inline float NextDown(float F)
{
    if (!(F > -std::numeric_limits<float>::infinity())) return F; // -inf and NaN stay
    if (F == 0.0f) return -std::numeric_limits<float>::denorm_min();
    const uint32_t Bits = std::bit_cast<uint32_t>(F);
    return std::bit_cast<float>(F > 0.0f ? Bits - 1 : Bits + 1);
}
inline float NextUp(float F)
{
    if (!(F < std::numeric_limits<float>::infinity())) return F; // +inf and NaN stay
    if (F == 0.0f) return std::numeric_limits<float>::denorm_min();
    const uint32_t Bits = std::bit_cast<uint32_t>(F);
    return std::bit_cast<float>(F > 0.0f ? Bits + 1 : Bits - 1);
}

// Rounds a double bound outward to float, with a little room for the float rounding of rays, so that the
// float boxes never cut off geometry that the exact triangle test would hit.
inline double BoundPadding(double V) { return 1e-6 * (std::fabs(V) + 1e-3); }
inline float DownToFloat(double V)
{
    V -= BoundPadding(V);
    const float F = float(V);
    return double(F) > V ? NextDown(F) : F;
}
inline float UpToFloat(double V)
{
    V += BoundPadding(V);
    const float F = float(V);
    return double(F) < V ? NextUp(F) : F;
}
} // namespace UE::Geometry::AABBTreeFloatBounds
