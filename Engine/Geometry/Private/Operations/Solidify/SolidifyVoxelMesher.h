// The solidifier's meshing stage: the sampled blocks become the leaves of a sparse level set, the
// flood gives every unsampled region the side of the samples around it, and the zero surface is
// extracted as quads, split here into triangles. The only place the voxel library is used.
#pragma once

#include "Math/IndexTypes.h"
#include "SolidifyGrid.h"

#include <vector>

namespace UE::Geometry::Solidify
{
/** Meshes the zero surface of Grid. PointsOut are world positions; TrianglesOut index them and are wound
    consistently (the caller fixes which way they face). False when the voxel library failed. */
bool MeshSampleGrid(const FSampleGrid& Grid, std::vector<FVector3d>& PointsOut, std::vector<FIndex3i>& TrianglesOut);
} // namespace UE::Geometry::Solidify
