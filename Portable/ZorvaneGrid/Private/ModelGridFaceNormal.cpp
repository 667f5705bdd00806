/*
 * Derives a polygon's normal from a fan of triangles around its first corner. Each triangle's
 * normal is normalised before summing, so large triangles weigh no more than small ones.
 */
#include "ZorvaneGrid/ModelGridFaceNormal.h"

namespace ZV
{

namespace
{
constexpr double ZeroLength = 0x1p-52;
constexpr float ZeroFloatLength = 1.1920929e-7f;
} // namespace

Vector3d ComputeModelGridFaceNormal(const Vector3d* positions, int count)
{
    Vector3d sum;
    for (int i = 1; i + 1 < count; ++i)
    {
        // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1), so the corner order decides the sign.
        const Vector3d a = positions[i + 1] - positions[0];
        const Vector3d b = positions[i] - positions[0];
        sum += Cross(a, b).Normalized(ZeroLength);
    }
    return sum.Normalized(ZeroLength);
}

Vector3f ToModelGridFloatNormal(const Vector3d& normal)
{
    return Vector3f(normal).Normalized(ZeroFloatLength);
}

} // namespace ZV
