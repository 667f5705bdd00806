#pragma once

#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

// The unit meshes of the shaped cells, built once for the grid's cell size with the cell's low
// corner at the origin, and copied by the mesher for every shaped cell through its shape transform.
// Every mesh has one group id per face (the face's colour slot: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z,
// 6 cut face), one normal channel (one flat normal element per face, shared by its corners; the
// cylinder's sides carry the normals of the round cylinder) and one UV channel (one element per
// corner, each face's UVs filling the unit square along its longer side). Read-only after
// Initialize, so mesher threads may share it.
class ModelGridCellMeshCache
{
public:
    // Whether the mesher emits UVs (1 after construction).
    int32_t bEmitUVs = 1;
    PolyMesh BoxMesh;  // Filled and Slab
    // Directions of the box faces, in face order.
    int32_t BoxFaceDirections[6] = {0, 1, 2, 3, 4, 5};
    PolyMesh RampMesh;
    PolyMesh CornerMesh;
    PolyMesh PyramidMesh;
    PolyMesh PeakMesh;
    PolyMesh CutCornerMesh;
    PolyMesh CylinderMesh;  // 8 sides, axis along Z

    // Builds the seven meshes for cells of size `cellDimensions`.
    void Initialize(const Vector3d& cellDimensions);
};

} // namespace ZV
