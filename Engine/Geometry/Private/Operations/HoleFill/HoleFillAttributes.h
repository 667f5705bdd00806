// The attribute values of a hole's fill triangles: group and material, UV and colour elements taken
// from the border corners next to the hole (new interior vertices get the average of the border's),
// and normals, either one flat element for the whole fill or the border's elements with new ones at
// interior vertices, computed from the fill's shape once it is final.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "EdgeLoop.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
// Sets groups, material ids, UVs, colours and normals of the fill triangles. Loop is the filled
// border (before filling); InteriorVertices are the fill's new vertices.
void SetFillAttributes(FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const std::vector<int32_t>& FillTriangles,
                       const std::vector<int32_t>& InteriorVertices, int32_t GroupID, bool bFlatNormals, const FVector3d& FlatNormal);
// Recomputes the normal elements of the fill's interior vertices from the current positions.
void UpdateFillNormals(FDynamicMesh3& Mesh, const std::vector<int32_t>& InteriorVertices);
} // namespace UE::Geometry
