// CollapseSeamVertices: removes the extra vertices that a cut leaves along straight stretches of its seam.
//
// A cut splits every triangle edge it crosses, so a straight seam across a finely meshed flat face is
// lined with vertices that shape nothing. A candidate vertex goes when the surface around it is flat
// on each side of the seam and the seam runs straight through it: it is merged into a seam neighbour,
// which leaves the shape exactly as it was. A merge that would turn a triangle over or make it
// degenerate is skipped. The tests are unit-free (unit normals, distances relative to edge lengths),
// so they hold the same for a model of any size.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
// Candidates are the vertices with bCandidate[Vertex] set (ids past its end are not candidates); a
// seam edge is a boundary edge or one whose two triangles do not lie in one plane. Returns how many
// vertices were removed.
int32_t CollapseSeamVertices(FDynamicMesh3& Mesh, const std::vector<uint8_t>& bCandidate);
} // namespace UE::Geometry
