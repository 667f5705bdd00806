/*
 * Squared distance from a point to an axis-aligned box, with one template serving both double and
 * float.
 */
#include "ZorvaneCore/AxisBox.h"

namespace ZV
{
namespace
{
template <typename T>
T AxisGap(T p, T min, T max)
{
    if (p < min)
        return min - p;
    if (p > max)
        return p - max;
    return T(0);
}

template <typename T>
T BoxDistanceSquared(const Vector2<T>& p, const AxisBox2<T>& box)
{
    // For (5, 2) and a box from (0, 0) to (2, 3), the gaps are 3 and 0, giving 9.
    const T dx = AxisGap(p.x, box.Min.x, box.Max.x);
    const T dy = AxisGap(p.y, box.Min.y, box.Max.y);
    return dx * dx + dy * dy;
}
} // namespace

double DistanceSquared(const Vector2d& p, const AxisBox2d& box) { return BoxDistanceSquared(p, box); }
float DistanceSquared(const Vector2f& p, const AxisBox2f& box) { return BoxDistanceSquared(p, box); }

} // namespace ZV
