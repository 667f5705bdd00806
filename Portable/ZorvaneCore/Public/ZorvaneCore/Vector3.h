/*
 * Provides value arithmetic on triples, used with floating components for points and directions
 * and with 32-bit integers as grid keys. The operators build on one another, with inequality
 * defined through equality and scalar-first products through the member product. Lengths,
 * distances and normalisation share SquaredLength, so overflow or underflow there reaches them
 * all.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace ZV
{

// Three-component vector (x, y, z).
template <typename T>
struct Vector3
{
    T x = T(0);
    T y = T(0);
    T z = T(0);

    constexpr Vector3() = default;
    constexpr Vector3(T inX, T inY, T inZ) : x(inX), y(inY), z(inZ) {}
    template <typename U>
    constexpr explicit Vector3(const Vector3<U>& other) : x(T(other.x)), y(T(other.y)), z(T(other.z)) {}

    static constexpr Vector3 Zero() { return Vector3(); }
    static constexpr Vector3 One() { return Vector3(T(1), T(1), T(1)); }
    static constexpr Vector3 UnitX() { return Vector3(T(1), T(0), T(0)); }
    static constexpr Vector3 UnitY() { return Vector3(T(0), T(1), T(0)); }
    static constexpr Vector3 UnitZ() { return Vector3(T(0), T(0), T(1)); }

    // Axis 0, 1 or 2; other values are a usage error.
    constexpr T& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    constexpr const T& operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // Component-wise product.
    constexpr Vector3 operator*(const Vector3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    constexpr Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    constexpr Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    constexpr Vector3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vector3& operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison without tolerance: with floating components 0 equals -0, and a vector
    // holding a NaN is unequal even to itself.
    constexpr bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3& v) const { return !(*this == v); }

    // Computed in T, so for Vector3i a single component beyond 46340 in magnitude already
    // overflows 32 bits.
    constexpr T SquaredLength() const { return x * x + y * y + z * z; }
    T Length() const { return std::sqrt(SquaredLength()); }
    // Unit vector in the same direction; a vector of length at most `epsilon` gives zero.
    Vector3 Normalized(T epsilon = T(0)) const
    {
        const T length = Length();
        // The strict comparison keeps a zero vector from being divided by zero, and a NaN length
        // also yields zero. With the default epsilon, (3, 0, 4) has length 5 and becomes (0.6, 0,
        // 0.8).
        return length > epsilon ? *this / length : Vector3();
    }
};

template <typename T>
constexpr Vector3<T> operator*(T s, const Vector3<T>& v) { return v * s; }
template <typename T>
constexpr T Dot(const Vector3<T>& a, const Vector3<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is perpendicular to both inputs and changes sign when they are swapped; parallel
// inputs give zero. UnitX with UnitY leaves just 1 * 1 - 0 * 0 in z, which is UnitZ.
template <typename T>
constexpr Vector3<T> Cross(const Vector3<T>& a, const Vector3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T>
constexpr T DistanceSquared(const Vector3<T>& a, const Vector3<T>& b) { return (b - a).SquaredLength(); }
template <typename T>
T Distance(const Vector3<T>& a, const Vector3<T>& b) { return (b - a).Length(); }

using Vector3d = Vector3<double>;
using Vector3f = Vector3<float>;
// Grid cell key: three signed 32-bit integers.
using Vector3i = Vector3<std::int32_t>;

} // namespace ZV
