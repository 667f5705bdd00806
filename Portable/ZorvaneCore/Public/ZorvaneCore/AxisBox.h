#pragma once

#include "ZorvaneCore/MathConstants.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

namespace Detail
{
template <typename T>
struct EmptyBoxBound;
template <>
struct EmptyBoxBound<double>
{
    static constexpr double Value = EmptyBoxBoundd;
};
template <>
struct EmptyBoxBound<float>
{
    static constexpr float Value = EmptyBoxBoundf;
};
template <>
struct EmptyBoxBound<std::int32_t>
{
    static constexpr std::int32_t Value = 2147483647;
};

template <typename T>
constexpr T MinOf(T a, T b) { return b < a ? b : a; }
template <typename T>
constexpr T MaxOf(T a, T b) { return a < b ? b : a; }
} // namespace Detail

// Axis-aligned 2D box, minimum corner then maximum corner. The default value is the empty box
// (minimum +bound, maximum -bound on every axis), which is the identity of Contain.
template <typename T>
struct AxisBox2
{
    Vector2<T> Min{Detail::EmptyBoxBound<T>::Value, Detail::EmptyBoxBound<T>::Value};
    Vector2<T> Max{-Detail::EmptyBoxBound<T>::Value, -Detail::EmptyBoxBound<T>::Value};

    constexpr AxisBox2() = default;
    constexpr AxisBox2(const Vector2<T>& min, const Vector2<T>& max) : Min(min), Max(max) {}

    static constexpr AxisBox2 Empty() { return AxisBox2(); }
    // True when some axis has Max below Min (the empty value is such a box).
    constexpr bool IsEmpty() const { return Max.x < Min.x || Max.y < Min.y; }
    // True for a point inside or on the boundary.
    constexpr bool Contains(const Vector2<T>& p) const { return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y; }
    // Grows the box to include `p`.
    constexpr void Contain(const Vector2<T>& p)
    {
        Min = {Detail::MinOf(Min.x, p.x), Detail::MinOf(Min.y, p.y)};
        Max = {Detail::MaxOf(Max.x, p.x), Detail::MaxOf(Max.y, p.y)};
    }
    // Grows the box to include `box`; an empty `box` changes nothing.
    constexpr void Contain(const AxisBox2& box)
    {
        Min = {Detail::MinOf(Min.x, box.Min.x), Detail::MinOf(Min.y, box.Min.y)};
        Max = {Detail::MaxOf(Max.x, box.Max.x), Detail::MaxOf(Max.y, box.Max.y)};
    }
    constexpr bool operator==(const AxisBox2& b) const { return Min == b.Min && Max == b.Max; }
};

// Axis-aligned 3D box, minimum corner then maximum corner; the default value is the empty box.
template <typename T>
struct AxisBox3
{
    Vector3<T> Min{Detail::EmptyBoxBound<T>::Value, Detail::EmptyBoxBound<T>::Value, Detail::EmptyBoxBound<T>::Value};
    Vector3<T> Max{-Detail::EmptyBoxBound<T>::Value, -Detail::EmptyBoxBound<T>::Value, -Detail::EmptyBoxBound<T>::Value};

    constexpr AxisBox3() = default;
    constexpr AxisBox3(const Vector3<T>& min, const Vector3<T>& max) : Min(min), Max(max) {}

    static constexpr AxisBox3 Empty() { return AxisBox3(); }
    constexpr bool IsEmpty() const { return Max.x < Min.x || Max.y < Min.y || Max.z < Min.z; }
    constexpr bool Contains(const Vector3<T>& p) const
    {
        return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y && p.z >= Min.z && p.z <= Max.z;
    }
    constexpr void Contain(const Vector3<T>& p)
    {
        Min = {Detail::MinOf(Min.x, p.x), Detail::MinOf(Min.y, p.y), Detail::MinOf(Min.z, p.z)};
        Max = {Detail::MaxOf(Max.x, p.x), Detail::MaxOf(Max.y, p.y), Detail::MaxOf(Max.z, p.z)};
    }
    constexpr void Contain(const AxisBox3& box)
    {
        Min = {Detail::MinOf(Min.x, box.Min.x), Detail::MinOf(Min.y, box.Min.y), Detail::MinOf(Min.z, box.Min.z)};
        Max = {Detail::MaxOf(Max.x, box.Max.x), Detail::MaxOf(Max.y, box.Max.y), Detail::MaxOf(Max.z, box.Max.z)};
    }
    constexpr bool operator==(const AxisBox3& b) const { return Min == b.Min && Max == b.Max; }
};

using AxisBox2d = AxisBox2<double>;
using AxisBox2f = AxisBox2<float>;
using AxisBox3d = AxisBox3<double>;
// Integer key box; its empty value is minimum 2147483647, maximum -2147483647 on every axis.
using AxisBox3i = AxisBox3<std::int32_t>;

// Sum over the axes of the squared gap between `p` and the box (0 inside). Huge for an empty box.
double DistanceSquared(const Vector2d& p, const AxisBox2d& box);
float DistanceSquared(const Vector2f& p, const AxisBox2f& box);

} // namespace ZV
