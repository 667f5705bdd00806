#pragma once

// Gradient noise: FMath::PerlinNoise3D gives a smooth pseudo-random value in [-1, 1] for every point
// of space, the same for the same point in every run and on every thread (it reads no state). It is
// zero at integer lattice points and repeats every 256 units along each axis.

#include "Math/Vector.h"

namespace UE::Math
{
/** Improved gradient noise at Point, in [-1, 1]. */
float PerlinNoise3D(const FVector3f& Point);
}
