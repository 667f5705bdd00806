/*
 * Intersects a ray with an axis-aligned box by narrowing one parameter interval over the three
 * axes. Both public functions share that slab test; the second also derives the hit point and,
 * from it, the normal of the nearest face.
 */
#include "ZorvaneCore/Ray3d.h"

#include <cmath>

namespace ZV
{
namespace
{
// Entry and exit parameters of the slab test. A parallel ray on a slab's plane yields 0 * inf = NaN
// there, which the comparisons ignore, so such a ray counts as inside that slab.
bool SlabInterval(const Ray3d& ray, const AxisBox3d& box, double& outNear)
{
    // Starting at 0 discards whatever lies behind the origin, and an origin inside the box gives a
    // hit at 0.
    double tNear = 0.0;
    double tFar = RayParameterFar;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double reciprocal = 1.0 / ray.Direction[axis];
        // The sign bit also tells -0 from +0, whose reciprocals are infinities of opposite sign,
        // so near and far planes are ordered correctly for parallel rays too.
        const bool negative = std::signbit(reciprocal);
        const double nearPlane = negative ? box.Max[axis] : box.Min[axis];
        const double farPlane = negative ? box.Min[axis] : box.Max[axis];
        const double tEnter = (nearPlane - ray.Origin[axis]) * reciprocal;
        const double tExit = (farPlane - ray.Origin[axis]) * reciprocal;
        if (tEnter > tNear)
            tNear = tEnter;
        if (tExit < tFar)
            tFar = tExit;
    }
    outNear = tNear;
    // The strict test counts a ray that touches the box at a single parameter as a miss.
    return tNear < tFar;
}

Vector3d HitFaceNormal(const AxisBox3d& box, const Vector3d& point)
{
    const Vector3d halfDiagonal = (box.Max - box.Min) * 0.5;
    const double faceDistances[6] = {point.x - box.Max.x, point.x - box.Min.x, point.y - box.Max.y,
                                     point.y - box.Min.y, point.z - box.Max.z, point.z - box.Min.z};
    static const Vector3d faceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    double threshold = halfDiagonal.SquaredLength();
    Vector3d normal(0.0, 0.0, 1.0);
    for (int face = 0; face < 6; ++face)
    {
        const double distance = std::fabs(faceDistances[face]);
        // The strict test keeps the earlier face on a tie: a point on the edge shared by +x and +y
        // gets the +x normal.
        if (distance < threshold)
        {
            threshold = distance;
            normal = faceNormals[face];
        }
    }
    return normal;
}
} // namespace

double RayBoxIntersection(const Ray3d& ray, const AxisBox3d& box)
{
    double t = 0.0;
    // 0 is a valid hit, so a miss is reported as InfiniteDistanceSquared.
    return SlabInterval(ray, box, t) ? t : InfiniteDistanceSquared;
}

bool RayBoxIntersectionWithNormal(const Ray3d& ray, const AxisBox3d& box, double& outT, Vector3d& outPoint, Vector3d& outNormal)
{
    double t = 0.0;
    if (!SlabInterval(ray, box, t))
        return false;
    // The outputs are written only on a hit; a miss leaves them as they were.
    outT = t;
    outPoint = ray.PointAt(t);
    outNormal = HitFaceNormal(box, outPoint);
    return true;
}

} // namespace ZV
