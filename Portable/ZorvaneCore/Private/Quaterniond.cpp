/*
 * Builds, normalises and applies double-precision rotations stored as x, y, z, w. SetFromTo finds
 * the rotation between two directions by way of their half vector. Rotate relies on unit length,
 * while InverseRotate corrects for any non-zero length.
 */
#include "ZorvaneCore/Quaterniond.h"

#include <cmath>

namespace ZV
{
namespace
{
// Lengths at or below this are treated as zero, which avoids dividing by a vanishing length.
constexpr double kZeroLength = 0x1p-52;

Vector3d NormalizedOrZero(const Vector3d& v)
{
    const double length = v.Length();
    return length > kZeroLength ? v / length : Vector3d();
}
} // namespace

Quaterniond Quaterniond::FromAxisAngle(const Vector3d& unitAxis, double radians)
{
    const double s = std::sin(radians * 0.5);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5)};
}

void Quaterniond::Normalize()
{
    const double length = std::sqrt(SquaredLength());
    if (length > kZeroLength)
    {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    else
    {
        x = y = z = w = 0.0;
    }
}

void Quaterniond::SetFromTo(const Vector3d& fromIn, const Vector3d& toIn)
{
    const Vector3d from = NormalizedOrZero(fromIn);
    const Vector3d to = NormalizedOrZero(toIn);
    // The half vector makes cross and dot yield the sine and cosine of half the angle, as a
    // quaternion needs. From x to y, half is (0.707, 0.707, 0), giving z = w = 0.707: a quarter
    // turn about z.
    const Vector3d half = NormalizedOrZero(from + to);
    const Vector3d axis = Cross(from, half);
    x = axis.x;
    y = axis.y;
    z = axis.z;
    w = Dot(from, half);
    if (w == 0.0)
    {
        // Opposite directions: any axis perpendicular to `from` gives the half turn.
        if (std::fabs(from.x) >= std::fabs(from.y))
        {
            // `from` has unit length and x is not its smaller component, so x and z cannot both
            // vanish.
            const double inv = 1.0 / std::sqrt(from.x * from.x + from.z * from.z);
            x = -from.z * inv;
            y = 0.0;
            z = from.x * inv;
        }
        else
        {
            const double inv = 1.0 / std::sqrt(from.y * from.y + from.z * from.z);
            x = 0.0;
            y = from.z * inv;
            z = -from.y * inv;
        }
        w = 0.0;
    }
    // A zero `from` arrives here as NaN; Normalize's length test then fails and sets all four
    // components to 0.
    Normalize();
}

Vector3d Quaterniond::Rotate(const Vector3d& v) const
{
    // The expanded rotation matrix, without any division by the length, so the quaternion must be
    // normalised.
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z;
    const double wx = w * x, wy = w * y, wz = w * z;
    return {(1 - 2 * (yy + zz)) * v.x + 2 * (xy - wz) * v.y + 2 * (xz + wy) * v.z,
            2 * (xy + wz) * v.x + (1 - 2 * (xx + zz)) * v.y + 2 * (yz - wx) * v.z,
            2 * (xz - wy) * v.x + 2 * (yz + wx) * v.y + (1 - 2 * (xx + yy)) * v.z};
}

Vector3d Quaterniond::InverseRotate(const Vector3d& v) const
{
    const double lengthSquared = SquaredLength();
    if (lengthSquared == 0.0)
        return Vector3d();
    // Conjugate * v * q scales the result by the squared length, which the next line divides out.
    const Quaterniond rotated = Conjugate() * Quaterniond(v.x, v.y, v.z, 0.0) * *this;
    return Vector3d(rotated.x, rotated.y, rotated.z) / lengthSquared;
}

} // namespace ZV
