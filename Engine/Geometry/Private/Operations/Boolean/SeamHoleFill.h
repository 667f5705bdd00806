// FillSeamHoles: closes the boundary loops that a boolean left along its cut curves.
//
// Only loops that pass through a seam vertex are touched, so the input's own openings stay open. A loop
// of three edges gets one triangle, a longer one a fan around its centroid: the simple, planar-enough
// fill that closes the slivers and small gaps a cut leaves. Fill triangles take the material of the
// triangle across their border edge, a new group, the fill's normal and zero UVs.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
// Returns the number of loops filled. bSeamVertex (per vertex id) is extended for added vertices.
int32_t FillSeamHoles(FDynamicMesh3& Mesh, std::vector<uint8_t>& bSeamVertex);
// Boundary edges with an end on the seam.
std::vector<int32_t> FindSeamBoundaryEdges(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& bSeamVertex);
} // namespace UE::Geometry
