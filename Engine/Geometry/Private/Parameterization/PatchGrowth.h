// GrowMeshPatches: the first split of a mesh into patches for the patch-based UV generator. Seeds are
// spread evenly over the surface (by area along a space-filling order of the triangle centres), patches
// grow from them across edges by increasing cost, where a step costs its length, raised by how far the
// next triangle's normal turns from the patch's; two relaxation rounds move each seed to its patch's
// centre. Every triangle ends in exactly one edge-connected patch; patches under the minimum size are
// absorbed by the neighbour they share most border with.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry::UVCharts
{
/** Per-triangle data the generator's stages share, indexed by triangle id. */
struct FTriangleData
{
    std::vector<int32_t> Triangles;     // valid triangle ids, increasing
    std::vector<FVector3d> Normals;     // unit (zero for degenerate triangles)
    std::vector<double> Areas;
    std::vector<FVector3d> Centroids;
    std::vector<FIndex3i> Neighbours;   // across each edge, -1 on a border

    void Build(const FDynamicMesh3& Mesh);
};

/** Patch id per triangle id (-1 for invalid ids); patch ids are 0..NumPatches-1. */
std::vector<int32_t> GrowMeshPatches(const FTriangleData& Data, int32_t TargetPatchCount, double NormalWeight, int32_t MinPatchSize,
                                     int32_t& OutNumPatches);
} // namespace UE::Geometry::UVCharts
