#pragma once

// Planar regions of a dynamic mesh: connected sets of triangles whose normals stay within an angle of
// their neighbours'. They drive the clean-up of grid meshes: removing coincident face pairs (the shared
// wall of two touching blocks) and giving flat regions planar UVs.

#include "DynamicMesh/DynamicMesh3.h"
#include "Templates/Function.h"

#include <vector>

/** Visits triangles in increasing id order; each unvisited one starts a component that grows (depth
    first, neighbours in edge order) to neighbours whose normal has a dot product greater than
    cos(AngleDeg) with the current triangle's and for which CanCross(Triangle, Neighbour, EdgeID) is true.
    Component receives each component's triangles in the order they joined. */
void FindPlanarComponents(const UE::Geometry::FDynamicMesh3& Mesh, double AngleDeg,
                          TFunctionRef<bool(int32_t Triangle, int32_t Neighbour, int32_t EdgeID)> CanCross,
                          TFunctionRef<void(const std::vector<int32_t>& Triangles)> Component);

/** Removes pairs of planar components (angle 2 degrees) with equal area and centroid (both within
    0.001) and opposite normals, such as the shared wall of two touching blocks; each component pairs at most once, with the first
    unpaired match after it whose outline has the same edges (so the opening can be welded shut; a pair
    meeting its surroundings at a T-junction stays). Isolated vertices go and the mesh is compacted.
    Returns the number of triangles removed. */
int32_t RemoveCoincidentFacePairs(UE::Geometry::FDynamicMesh3& Mesh);

/** Replaces UV layer 0 (created when missing) by planar projections in world units: one projection per
    region of the face-normal polygroup generator (2 degrees, respecting normal seams), onto the plane
    through the centre of the region's bounds and facing its summed normal. Triangle groups are kept. */
void ProjectPlanarRegionUVs(UE::Geometry::FDynamicMesh3& Mesh);
