/*
 * Finds which blocks of a grid a world box touches, and looks blocks up by key. The range function
 * turns the box into cell keys, cuts them to the modified keys and converts what is left to block
 * keys relative to the grid's corner. Each key in that range can then go to
 * FindAllocatedModelGridBlock, where null means there is no block to read.
 */
#include "ModelGridBlockRange.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ZV
{
namespace
{

// floor(value / size) within the 32-bit range; false for a quotient that is not a number.
bool CellCoordinate(double value, double size, int64_t& out)
{
    const double quotient = std::floor(value / size);
    if (std::isnan(quotient))
        return false;
    // Clamping comes before the cast, because converting an infinite or out-of-range double to an
    // integer is undefined: 5 / 0 gives infinity and becomes INT32_MAX, while 0 / 0 was caught
    // above.
    out = int64_t(std::clamp(quotient, double(INT32_MIN), double(INT32_MAX)));
    return true;
}

} // namespace

bool ComputeModelGridBlockRange(const ModelGrid& grid, const AxisBox3d& worldBox, Vector3i& outLow, Vector3i& outHigh)
{
    const AxisBox3i& modified = grid.ModifiedKeyBounds;
    if (modified.IsEmpty())
        return false;
    for (int axis = 0; axis < 3; ++axis)
    {
        int64_t low = 0;
        int64_t high = 0;
        if (!CellCoordinate(worldBox.Min[axis], grid.CellDimensions[axis], low) ||
            !CellCoordinate(worldBox.Max[axis], grid.CellDimensions[axis], high))
            return false;
        low = std::max<int64_t>(low, modified.Min[axis]);
        high = std::min<int64_t>(high, modified.Max[axis]);
        // The outputs are set axis by axis, so after false they may be partly written.
        if (low > high)
            return false;
        const int64_t corner = grid.MinCoordCorner[axis];
        const int64_t lastBlock = ModelGrid::BlocksPerAxis - 1;
        outLow[axis] = int32_t(std::clamp<int64_t>((low - corner) / ModelGrid::BlockDimension, 0, lastBlock));
        outHigh[axis] = int32_t(std::clamp<int64_t>((high - corner) / ModelGrid::BlockDimension, 0, lastBlock));
    }
    return true;
}

const ModelGridBlock* FindAllocatedModelGridBlock(const ModelGrid& grid, const Vector3i& blockKey)
{
    if (grid.BlockTable.count() != std::size_t(ModelGrid::BlockTableSize))
        return nullptr;
    const uint16_t slot = grid.BlockTable[std::size_t(ModelGrid::GetBlockTableIndex(blockKey))];
    if (slot == ModelGrid::UnallocatedBlock || slot >= grid.Blocks.size())
        return nullptr;
    const ModelGridBlock* block = grid.Blocks[slot].Block;
    // A block whose cell array has the wrong length counts as absent, so a returned block can be
    // indexed by any of its cells in CellType.
    if (block == nullptr || block->CellType.count() != std::size_t(ModelGrid::CellsPerBlock))
        return nullptr;
    return block;
}

} // namespace ZV
