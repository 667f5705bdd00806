/*
 * Provides value arithmetic on four components, serving both as a general vector and as a colour
 * with alpha in w. The operators treat w like the other components, so scaling a colour scales its
 * alpha too. Results are not clamped: adding 0.8 and 0.5 in a channel leaves 1.3.
 */
#pragma once

#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// Four-component vector (x, y, z, w); Vector4f doubles as an RGBA colour (r = x ... a = w).
template <typename T>
struct Vector4
{
    T x = T(0);
    T y = T(0);
    T z = T(0);
    T w = T(0);

    constexpr Vector4() = default;
    constexpr Vector4(T inX, T inY, T inZ, T inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Joins a three-component part to a separate w, for example a colour and its alpha; XYZ takes
    // the first part back out.
    constexpr Vector4(const Vector3<T>& xyz, T inW) : x(xyz.x), y(xyz.y), z(xyz.z), w(inW) {}
    template <typename U>
    constexpr explicit Vector4(const Vector4<U>& other) : x(T(other.x)), y(T(other.y)), z(T(other.z)), w(T(other.w)) {}

    // Drops w without dividing by it, so the three values come back unscaled.
    constexpr Vector3<T> XYZ() const { return {x, y, z}; }

    // Component 0 to 3; other values are a usage error.
    constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    constexpr Vector4 operator+(const Vector4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4 operator-(const Vector4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    // Component-wise product.
    constexpr Vector4 operator*(const Vector4& v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
    constexpr Vector4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector4& operator+=(const Vector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    constexpr Vector4& operator*=(T s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Includes w, so two colours that differ just in alpha are unequal.
    constexpr bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    constexpr bool operator!=(const Vector4& v) const { return !(*this == v); }
};

template <typename T>
constexpr Vector4<T> operator*(T s, const Vector4<T>& v) { return v * s; }

using Vector4f = Vector4<float>;

} // namespace ZV
