// FDistPoint3Triangle3d: distance from a point to a triangle, with the closest point and its
// barycentric coordinates.
#pragma once

#include "Distance/TriangleTypes.h"

namespace UE::Geometry
{
class FDistPoint3Triangle3d
{
public:
    FVector3d Point;
    FTriangle3d Triangle;
    // Results of GetSquared():
    FVector3d ClosestTrianglePoint;
    FVector3d TriangleBaryCoords; // weights of V[0], V[1], V[2]

    FDistPoint3Triangle3d(const FVector3d& InPoint, const FTriangle3d& InTriangle) : Point(InPoint), Triangle(InTriangle) {}
    double GetSquared();
    double Get() { return std::sqrt(GetSquared()); }

    // The closest point of triangle (A, B, C) to P; Bary receives its weights. No allocation, no state.
    static FVector3d ClosestPoint(const FVector3d& P, const FVector3d& A, const FVector3d& B, const FVector3d& C, FVector3d& Bary);
};
} // namespace UE::Geometry
