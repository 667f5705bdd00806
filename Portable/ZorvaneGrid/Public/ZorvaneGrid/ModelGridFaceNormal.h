#pragma once

#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// Outward normal of a face wound as the grid's shapes are: normalise of the sum over the fan
// triangles (v0, vi, vi+1) of normalise((vi+1 - v0) x (vi - v0)). Lengths at most 2^-52 give zero.
Vector3d ComputeModelGridFaceNormal(const Vector3d* positions, int count);

// The normal as 32-bit floats, renormalised there; zero when its float length is at most 1.1920929e-7.
Vector3f ToModelGridFloatNormal(const Vector3d& normal);

} // namespace ZV
