#pragma once

#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// Rotation quaternion (x, y, z, w), w the scalar part. Rotating v by q is q v q*; products are
// Hamilton products, so (a * b) applied to v applies b first.
struct Quaterniond
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    constexpr Quaterniond() = default;
    constexpr Quaterniond(double inX, double inY, double inZ, double inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaterniond Identity() { return Quaterniond(); }
    // Rotation by `radians` about the unit vector `axis`.
    static Quaterniond FromAxisAngle(const Vector3d& unitAxis, double radians);

    constexpr Quaterniond Conjugate() const { return {-x, -y, -z, w}; }
    constexpr double SquaredLength() const { return x * x + y * y + z * z + w * w; }

    // Divides by the length when it exceeds 2^-52; otherwise sets all four components to 0.
    void Normalize();
    // Rotation taking direction `from` to direction `to` (both normalised first; a vector of length at
    // most 2^-52 counts as zero). Opposite vectors rotate half a turn about an axis perpendicular to `from`.
    void SetFromTo(const Vector3d& from, const Vector3d& to);

    // q v q* for a unit quaternion.
    Vector3d Rotate(const Vector3d& v) const;
    // The inverse rotation q^-1 v q with q^-1 = q* / |q|^2; a zero quaternion gives the zero vector.
    Vector3d InverseRotate(const Vector3d& v) const;

    constexpr bool operator==(const Quaterniond& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

// Hamilton product.
constexpr Quaterniond operator*(const Quaterniond& a, const Quaterniond& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

} // namespace ZV
