// The AABB tree's float boxes: how a double bound is rounded outward to the float a node keeps, and the
// box itself, shared by the build and the refit so both give a triangle the same box.
#pragma once

#include <algorithm>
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

// A node's box as the tree keeps it; a default box is empty (inverted), and grows to take others.
struct FFloatBox
{
    float Min[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float Max[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};

    bool IsEmpty() const { return Min[0] > Max[0]; }
    void Grow(const FFloatBox& B)
    {
        for (int A = 0; A < 3; ++A)
        {
            Min[A] = std::min(Min[A], B.Min[A]);
            Max[A] = std::max(Max[A], B.Max[A]);
        }
    }
    void Grow(const float P[3])
    {
        for (int A = 0; A < 3; ++A)
        {
            Min[A] = std::min(Min[A], P[A]);
            Max[A] = std::max(Max[A], P[A]);
        }
    }
    float HalfArea() const
    {
        const float DX = Max[0] - Min[0], DY = Max[1] - Min[1], DZ = Max[2] - Min[2];
        return DX < 0 ? 0.0f : DX * DY + DY * DZ + DZ * DX;
    }
    float Centre(int A) const { return 0.5f * (Min[A] + Max[A]); }
    float MaxExtent() const { return std::max({Max[0] - Min[0], Max[1] - Min[1], Max[2] - Min[2]}); }
};
} // namespace UE::Geometry::AABBTreeFloatBounds
