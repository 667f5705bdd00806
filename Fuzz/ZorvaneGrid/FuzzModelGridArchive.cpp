// Feeds arbitrary bytes to the grid archive reader. A grid that loads must then behave: every
// block is editable (including per-face colours over whatever material words it held), and it
// stores and restores to the same bytes.

#include "ZorvaneGrid/ModelGrid.h"

#include "ZorvaneCore/MemorySerializer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool StoreToBytes(const ZV::ModelGrid& grid, ZV::MemorySerializer& archive)
{
    archive.BeginWrite();
    return grid.Store(archive);
}

bool SameBytes(ZV::MemorySerializer& a, ZV::MemorySerializer& b)
{
    uint64_t sizeA = 0, sizeB = 0;
    const uint8_t* bytesA = a.GetBuffer(sizeA);
    const uint8_t* bytesB = b.GetBuffer(sizeB);
    return sizeA == sizeB && (sizeA == 0 || std::memcmp(bytesA, bytesB, sizeA) == 0);
}

// Rewrites a few cells of every block, so edits run over the stored material words and face lists.
void EditEveryBlock(ZV::ModelGrid& grid)
{
    ZV::ModelGridCell perFace = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
    perFace.MaterialType = ZV::EModelGridCellMaterialType::PerFaceColors;
    perFace.FaceColors[3] = {1, 2, 3, 4};
    const ZV::ModelGridCell plain = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Ramp);
    const size_t blocks = grid.Blocks.size();
    for (size_t slot = 0; slot < blocks; ++slot)
    {
        const ZV::Vector3i origin = grid.MinCoordCorner + grid.Blocks[slot].BlockKey * ZV::ModelGrid::BlockDimension;
        for (int i = 0; i < 3; ++i)
        {
            const ZV::Vector3i key = origin + ZV::Vector3i(i, i * 5, 15 - i);
            ZV::ModelGridCell previous;
            grid.SetCell(key, perFace, &previous);
            grid.SetCell(key + ZV::Vector3i(1, 0, 0), plain);
            grid.SetCell(key, plain);
            bool bInside = false;
            grid.GetCellInfo(key, bInside);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZV::MemorySerializer input;
    if (!input.ResizeBuffer(size))
        return 0;
    uint64_t capacity = 0;
    if (size > 0)
        std::memcpy(input.GetBuffer(capacity), data, size);
    input.BeginRead();

    ZV::ModelGrid grid;
    if (!grid.Restore(input))
    {
        if (!grid.Blocks.empty() || grid.BlockTable.count() != 0)
            std::abort();  // a failed restore must leave the grid untouched
        return 0;
    }

    ZV::MemorySerializer stored;
    if (!StoreToBytes(grid, stored))
        std::abort();
    stored.BeginRead();
    ZV::ModelGrid reloaded;
    ZV::MemorySerializer restored;
    if (!reloaded.Restore(stored) || !StoreToBytes(reloaded, restored) || !SameBytes(stored, restored))
        std::abort();

    EditEveryBlock(grid);
    ZV::MemorySerializer edited;
    if (!StoreToBytes(grid, edited))
        std::abort();
    edited.BeginRead();
    ZV::ModelGrid editedReloaded;
    if (!editedReloaded.Restore(edited))
        std::abort();  // edits keep a loaded grid storable
    return 0;
}
