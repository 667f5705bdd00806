// The checks that tell a sound boolean result from a broken one.
//
// Closed inputs bound solids, so their boolean must be closed and manifold: every edge with two
// triangles, no vertex whose triangles form more than one fan, and every cut triangle retriangulated
// along the whole curve. A result of closed inputs whose surfaces cross somewhere cannot be empty
// either: on both sides of a crossing the solids overlap and also stick out of each other.
#pragma once

#include "Operations/Boolean/MeshIntersections.h"

#include <vector>

namespace UE::Geometry
{
// True when some edge of one surface pierces the inside of a triangle of the other (or, for a
// self-union, of another part of the same surface): the surfaces cross there, not just touch.
bool SurfacesCross(const std::vector<FSoupIntersection>& Intersections);
// The seam vertices (per vertex id) whose triangles form more than one fan.
int32_t CountSeamBowties(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& bSeamVertex);
} // namespace UE::Geometry
