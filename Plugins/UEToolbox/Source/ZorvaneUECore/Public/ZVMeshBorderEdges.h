#pragma once

// Edges across which a mesh's appearance changes: colour borders, material borders and attribute
// seams. The planar simplification keeps such edges when asked. Each function appends edge ids in
// increasing order and runs in parallel over the edges.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

/** Interior edges whose two triangles both have primary colours that differ, at either end vertex,
    by more than Tolerance in red, green or blue (alpha is ignored). Nothing without primary colours. */
void CollectColorBorderEdges(const UE::Geometry::FDynamicMesh3& Mesh, float Tolerance, std::vector<int32_t>& EdgesOut);

/** Interior edges whose two triangles have different material ids. Nothing without material ids. */
void CollectMaterialBorderEdges(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<int32_t>& EdgesOut);

/** Seam edges of every UV layer, of normal layer 0 and of the primary colours, as chosen. */
void CollectSeamEdges(const UE::Geometry::FDynamicMesh3& Mesh, bool bUVSeams, bool bNormalSeams, bool bColorSeams, std::vector<int32_t>& EdgesOut);
