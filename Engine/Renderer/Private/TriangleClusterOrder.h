#pragma once

// Orders triangles in compact clusters of neighbours, each small enough for the vertex reuse window
// of a software rasteriser's vertex splitting: Mesa's llvmpipe, as measured, shades a vertex again when
// the triangles using it lie more than a few hundred triangles apart. Rows of a long grid strip share
// each vertex between two distant rows; a compact cluster shares most of its vertices inside itself,
// so the vertex shader runs far less than twice per vertex. GPUs with post-transform caches gain too.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

/** Triangles in the vertex splitter's reuse window. */
inline constexpr int32 TrianglesPerVertexCacheCluster = 341;

/** Reorders Triangles[Begin, End) (valid ids of Mesh, no repeats) into clusters grown breadth-first
    over shared edges, never leaving the range. SlotOfTriangle gives each triangle's index in Triangles
    (read only, so ranges that do not overlap may be ordered at once on several threads). State has an
    entry per triangle id, zero for the range's triangles, and is left so. Linear in the range's size. */
void OrderTrianglesInClusters(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<int32>& Triangles, size_t Begin, size_t End,
                              const std::vector<int32>& SlotOfTriangle, std::vector<uint8>& State);
