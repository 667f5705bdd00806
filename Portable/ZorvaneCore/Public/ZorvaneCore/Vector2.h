/*
 * Provides value arithmetic on pairs, with the component type as a template parameter, plus a
 * plain integer pair that offers just comparison. Operators work per component and return new
 * values, while the compound forms change the vector in place and return it for chaining. Lengths
 * and distances all rest on SquaredLength, so its range limits theirs.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace ZV
{

// Two-component vector (x, y).
template <typename T>
struct Vector2
{
    T x = T(0);
    T y = T(0);

    constexpr Vector2() = default;
    constexpr Vector2(T inX, T inY) : x(inX), y(inY) {}
    // Explicit, so a conversion that may lose precision, such as double to float, has to be
    // spelled out.
    template <typename U>
    constexpr explicit Vector2(const Vector2<U>& other) : x(T(other.x)), y(T(other.y)) {}

    static constexpr Vector2 Zero() { return Vector2(); }

    // There is no range check: 0 gives x and any other value gives y.
    constexpr T& operator[](int axis) { return axis == 0 ? x : y; }
    constexpr const T& operator[](int axis) const { return axis == 0 ? x : y; }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    // Component-wise product.
    constexpr Vector2 operator*(const Vector2& v) const { return {x * v.x, y * v.y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    constexpr Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    constexpr Vector2& operator*=(T s) { x *= s; y *= s; return *this; }
    // The divisor is taken by value, so v /= v.x divides both components by the original x.
    constexpr Vector2& operator/=(T s) { x /= s; y /= s; return *this; }
    constexpr bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2& v) const { return !(*this == v); }

    constexpr T SquaredLength() const { return x * x + y * y; }
    T Length() const { return std::sqrt(SquaredLength()); }
};

// T is deduced from both operands, so the scalar must have the exact component type: 2.0 * v
// compiles for a Vector2d, 2 * v does not.
template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v) { return v * s; }
template <typename T>
constexpr T Dot(const Vector2<T>& a, const Vector2<T>& b) { return a.x * b.x + a.y * b.y; }
// z of the 3D cross product: positive when b is counter-clockwise of a.
template <typename T>
constexpr T Cross(const Vector2<T>& a, const Vector2<T>& b) { return a.x * b.y - a.y * b.x; }
// Avoids the square root: (1, 2) and (4, 6) differ by (3, 4), giving 25, where Distance gives 5.
template <typename T>
constexpr T DistanceSquared(const Vector2<T>& a, const Vector2<T>& b) { return (b - a).SquaredLength(); }
template <typename T>
T Distance(const Vector2<T>& a, const Vector2<T>& b) { return (b - a).Length(); }

using Vector2d = Vector2<double>;
using Vector2f = Vector2<float>;

// Two signed 32-bit integers (pixel or texel coordinates).
struct IntVector2
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr bool operator==(const IntVector2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const IntVector2& v) const { return !(*this == v); }
};

} // namespace ZV
