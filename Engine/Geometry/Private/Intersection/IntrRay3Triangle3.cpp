/*
 * Tests the stored ray against the stored triangle, keeping the ray parameter and barycentric
 * weights on a hit; a miss leaves them unchanged.
 */
#include "Intersection/IntrRay3Triangle3.h"

namespace UE::Geometry
{
bool FIntrRay3Triangle3d::Find()
{
    double T = 0, U = 0, V = 0;
    bIntersects = Intersect(Ray.Origin, Ray.Direction, Triangle.V[0], Triangle.V[1] - Triangle.V[0], Triangle.V[2] - Triangle.V[0], T, U, V);
    if (bIntersects)
    {
        RayParameter = T;
        TriangleBaryCoords = FVector3d(1.0 - U - V, U, V);
    }
    return bIntersects;
}
} // namespace UE::Geometry
