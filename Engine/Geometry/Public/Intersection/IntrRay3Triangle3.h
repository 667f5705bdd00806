// FIntrRay3Triangle3d: where a ray meets a triangle (either side), with the ray parameter and the
// barycentric coordinates of the hit.
#pragma once

#include "Distance/TriangleTypes.h"
#include "Math/Ray.h"

namespace UE::Geometry
{
class FIntrRay3Triangle3d
{
public:
    FRay3d Ray;
    FTriangle3d Triangle;
    // Results of Find():
    double RayParameter = 0;
    FVector3d TriangleBaryCoords;
    bool bIntersects = false;

    FIntrRay3Triangle3d(const FRay3d& InRay, const FTriangle3d& InTriangle) : Ray(InRay), Triangle(InTriangle) {}
    // True when the ray (parameter >= 0) meets the triangle; degenerate triangles are never hit.
    bool Find();

    // Core test on raw values: Edge1 = V1 - V0, Edge2 = V2 - V0. Fills T and the weights U (of V1), V (of V2).
    static bool Intersect(const FVector3d& Origin, const FVector3d& Direction, const FVector3d& V0, const FVector3d& Edge1,
                          const FVector3d& Edge2, double& T, double& U, double& V)
    {
        const FVector3d PVec = Direction ^ Edge2;
        const double Det = Edge1 | PVec;
        // Relative test: a triangle seen edge-on (or degenerate) has no hit.
        if (Det == 0.0 || !std::isfinite(Det)) return false;
        const double InvDet = 1.0 / Det;
        const FVector3d TVec = Origin - V0;
        U = (TVec | PVec) * InvDet;
        if (U < 0.0 || U > 1.0) return false;
        const FVector3d QVec = TVec ^ Edge1;
        V = (Direction | QVec) * InvDet;
        if (V < 0.0 || U + V > 1.0) return false;
        T = (Edge2 | QVec) * InvDet;
        return T >= 0.0;
    }
};
} // namespace UE::Geometry
