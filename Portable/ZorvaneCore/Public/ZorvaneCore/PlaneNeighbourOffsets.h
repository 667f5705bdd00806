#pragma once

#include "ZorvaneCore/Vector3.h"

#include <array>

namespace ZV
{

// The 8 neighbour offsets of a grid cell in the plane perpendicular to `axis` (clamped to [0, 2]):
// first the four edge neighbours, then the four diagonal ones.
const std::array<Vector3i, 8>& GetPlaneNeighbourOffsets(int axis);

} // namespace ZV
