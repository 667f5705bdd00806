#pragma once

// The arithmetic of the import's vertex normals, shared by the pass that finds every term at each
// vertex and the one that finds each triangle's terms once, while the mesh builds its edges, and sums
// them at the vertices after. Both go through these inline functions, so that a vertex summing the
// same corners in the same order gets the same bits from either.

#include "CoreMinimal.h"
#include "Math/IndexTypes.h"

#include <algorithm>
#include <cmath>

namespace ZVMeshImportUtils::NormalTerms
{
/** FastAngle's arithmetic, inlined into the normals' inner loops: a call there spills the corner's
    positions to the stack and reloads them, which cost more than the angle itself. */
inline double FastAngleOf(double Sine, double Cosine)
{
    // atan2 by octant folding and a minimax polynomial on [0, 1] (error below 2e-5 rad): the weights of
    // millions of corners need no more, and it costs a division instead of a library call.
    const double S = std::abs(Sine), C = std::abs(Cosine);
    const double Larger = std::max(S, C);
    if (!(Larger > 0.0)) return 0.0;
    const double A = std::min(S, C) / Larger;
    const double A2 = A * A;
    double Angle = A * (0.99997726 + A2 * (-0.33262347 + A2 * (0.19354346 + A2 * (-0.11643287 + A2 * (0.05265332 + A2 * -0.01172120)))));
    if (S > C) Angle = 1.5707963267948966 - Angle;
    if (Cosine < 0.0) Angle = 3.141592653589793 - Angle;
    return Angle;
}

/** Twice the triangle's area along its normal, in the mesh's winding convention. The positions are
    read in place, never copied: copies of them on the stack, read back as wider loads than they were
    written with, stalled every corner. */
inline FVector3d AreaNormalOf(const FVector3d* Positions, const UE::Geometry::FIndex3i& T)
{
    const FVector3d& P0 = Positions[size_t(T.A)];
    return FVector3d::CrossProduct(Positions[size_t(T.C)] - P0, Positions[size_t(T.B)] - P0);
}

/** The angle weight of triangle T at its corner Corner. Every corner's edge pair spans the same
    parallelogram, so the length of the area normal (DoubleArea) is the angle's sine part. */
inline float CornerAngleOf(const FVector3d* Positions, const UE::Geometry::FIndex3i& T, int32 Corner, double DoubleArea)
{
    const FVector3d& At = Positions[size_t(T[Corner])];
    const FVector3d& Next = Positions[size_t(T[(Corner + 1) % 3])];
    const FVector3d& Prev = Positions[size_t(T[(Corner + 2) % 3])];
    const double Cosine = FVector3d::DotProduct(Next - At, Prev - At);
    // The angle is rounded to a float, as the weights have always been.
    return float(FastAngleOf(DoubleArea, Cosine));
}

/** Adds a corner's term to its vertex's sum: the area normal weighted by the corner's angle. */
inline void AddCornerTerm(const FVector3d& AreaNormal, float Angle, FVector3d& Sum) { Sum += AreaNormal * (0.5 * double(Angle)); }

/** The unit normal of a vertex's summed terms; (0, 0, 1) for a vertex whose triangles have no area. */
inline FVector3f NormalOfSum(const FVector3d& Sum)
{
    const double Length = Sum.Size();
    if (!(Length > 1e-30)) return FVector3f(0, 0, 1);
    return FVector3f(float(Sum.X / Length), float(Sum.Y / Length), float(Sum.Z / Length));
}
} // namespace ZVMeshImportUtils::NormalTerms
