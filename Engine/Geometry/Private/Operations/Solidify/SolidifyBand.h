// The solidifier's first stage: which voxels lie near the input's triangles (the band) and which
// blocks lie near its open borders, where the winding field can change side without crossing a
// triangle and every voxel must be sampled.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "SolidifyGrid.h"

namespace UE::Geometry::Solidify
{
/** Sets up Grid's box: Origin, Dims and BlockDims for the bounds Box grown by Extend, at CellSize, with
    one more voxel of margin on every side (the margin stays outside the solid). */
void InitializeGrid(const FAxisAlignedBox3d& Box, double Extend, double CellSize, FSampleGrid& Grid);

/** Marks every voxel whose centre lies within WidthCells * sqrt(3) voxels of a triangle (thick enough
    that each side's layer is connected through face neighbours) and allocates the blocks that hold
    any; runs in parallel. Voxels of the margin are never marked. Any two neighbouring voxels with a
    triangle between them are therefore both marked, and the segment between them is flagged as
    crossed. Marked voxels within WidthCells voxels of a triangle also get their distance to the nearest one. */
void MarkBand(const FDynamicMesh3& Mesh, double WidthCells, FSampleGrid& Grid);

/** Marks as Full (allocating them when needed) the blocks within a few voxels of a geometrically open
    border: a boundary edge that no other boundary edge with the same two end positions closes.
    Returns the number of such edges. */
int32_t MarkOpenBorderBlocks(const FDynamicMesh3& Mesh, FSampleGrid& Grid);

/** Adds a block at block coordinates (BX, BY, BZ) when there is none, and returns its index. Not thread-safe. */
int32_t FindOrAddBlock(FSampleGrid& Grid, int32_t BX, int32_t BY, int32_t BZ);
} // namespace UE::Geometry::Solidify
