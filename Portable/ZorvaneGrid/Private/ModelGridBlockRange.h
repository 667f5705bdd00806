#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Vector3.h"

namespace ZV
{

class ModelGrid;
struct ModelGridBlock;

// The block keys (inclusive, each 0..15) of the cells that a world box reaches within the grid's
// modified keys. False when that range is empty, the grid was never written or the box is not a
// number. Box corners beyond the 32-bit key range count as reaching the end of the grid.
bool ComputeModelGridBlockRange(const ModelGrid& grid, const AxisBox3d& worldBox, Vector3i& outLow, Vector3i& outHigh);

// The block stored for a block key, or null when it is not allocated.
const ModelGridBlock* FindAllocatedModelGridBlock(const ModelGrid& grid, const Vector3i& blockKey);

} // namespace ZV
