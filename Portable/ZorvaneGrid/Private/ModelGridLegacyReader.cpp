/*
 * Loads the older block layout into the current grid in two stages. The archive is first read
 * whole into a private LegacyGrid, where a table maps block positions to slots in a block list.
 * The conversion then walks cell keys, finds each cell through that table, unpacks it and sets it
 * in the result. Each buffer's length is checked while reading, because the conversion indexes the
 * cell buffers without further checks. The result is touched only after the whole read has
 * succeeded.
 */
#include "ModelGridLegacyReader.h"

#include "ModelGridArchiveRecords.h"
#include "ZorvaneGrid/BufferSerializers.h"
#include "ZorvaneGrid/ModelGrid.h"

#include "ZorvaneCore/Serializer.h"

#include <algorithm>
#include <vector>

namespace ZV
{

namespace
{
namespace Records = ModelGridArchiveRecords;

constexpr int64_t LegacyBlockX = 32;
constexpr int64_t LegacyBlockY = 32;
constexpr int64_t LegacyBlockZ = 16;
constexpr uint64_t LegacyCellsPerBlock = LegacyBlockX * LegacyBlockY * LegacyBlockZ;
constexpr int64_t LegacyBlocksPerAxis = 32;
constexpr uint64_t LegacyTableSize = LegacyBlocksPerAxis * LegacyBlocksPerAxis * LegacyBlocksPerAxis;
// Cannot clash with a real slot: at most 32 * 32 * 32 = 32768 blocks are accepted, so slots end at
// 32767.
constexpr uint16_t NoBlock = 0xFFFF;
constexpr int LegacyMaterialVersion = 2;

struct LegacyBlock
{
    dynamic_buffer<uint16_t> CellType;
    dynamic_buffer<uint64_t> CellData;
    dynamic_buffer<uint64_t> Material;
    unsafe_vector<ModelGridFaceColorsEntry> FaceMaterials;
};

struct LegacyGrid
{
    ModelGridArchiveHeader Header;
    std::vector<uint16_t> Table = std::vector<uint16_t>(LegacyTableSize, NoBlock);
    std::vector<LegacyBlock> Blocks;
};

// Each coordinate must be in 0..31, which both callers ensure first. Block (1, 2, 3) gives 1 + 64
// + 3072 = 3137.
int64_t LegacyTableIndex(int64_t bx, int64_t by, int64_t bz)
{
    return bx + LegacyBlocksPerAxis * by + LegacyBlocksPerAxis * LegacyBlocksPerAxis * bz;
}

bool ReadFlagsAsCellData(ISerializer& archive, dynamic_buffer<uint64_t>& cellData)
{
    dynamic_buffer<uint32_t> flags;
    if (!restore_dynamic_buffer(flags, archive, "Flags", LegacyCellsPerBlock) || flags.count() != LegacyCellsPerBlock)
        return false;
    cellData.resize(LegacyCellsPerBlock);
    for (uint64_t c = 0; c < LegacyCellsPerBlock; ++c)
        cellData[c] = ConvertLegacyCellFlags(flags[c]);
    return true;
}

// Expects CellType to be restored already by the caller. The && chain fixes the order of the reads
// and stops at the first failure; any version other than 1 takes the CellData path.
bool ReadLegacyBlock(ISerializer& archive, int formatVersion, LegacyBlock& block)
{
    const bool bCellData = formatVersion == 1 ? ReadFlagsAsCellData(archive, block.CellData)
                                              : restore_dynamic_buffer(block.CellData, archive, "CellData", LegacyCellsPerBlock);
    return bCellData && restore_dynamic_buffer(block.Material, archive, "Material", LegacyCellsPerBlock) &&
           restore_unsafe_vector(block.FaceMaterials, archive, "FaceMaterials", LegacyCellsPerBlock) &&
           block.CellType.count() == LegacyCellsPerBlock && block.CellData.count() == LegacyCellsPerBlock &&
           block.Material.count() == LegacyCellsPerBlock;
}

bool ReadLegacyGrid(ISerializer& archive, int formatVersion, LegacyGrid& legacy)
{
    if (!Records::ReadHeader(archive, legacy.Header) || legacy.Header.NumAllocatedBlocks > LegacyTableSize)
        return false;
    for (uint64_t slot = 0; slot < legacy.Header.NumAllocatedBlocks; ++slot)
    {
        Vector3i key;
        if (!Records::ReadBlockKey(archive, slot, key))
            return false;
        if (key.x < 0 || key.y < 0 || key.z < 0 || key.x >= LegacyBlocksPerAxis || key.y >= LegacyBlocksPerAxis || key.z >= LegacyBlocksPerAxis)
            return false;
        uint16_t& entry = legacy.Table[LegacyTableIndex(key.x, key.y, key.z)];
        // A second block with the same key makes the archive malformed.
        if (entry != NoBlock)
            return false;
        LegacyBlock& block = legacy.Blocks.emplace_back();
        if (!restore_dynamic_buffer(block.CellType, archive, "CellType", LegacyCellsPerBlock) || !ReadLegacyBlock(archive, formatVersion, block))
            return false;
        // The slot equals the block's index in Blocks, since each pass of the loop appends exactly
        // one.
        entry = static_cast<uint16_t>(slot);
    }
    return true;
}

// Copies every occupied legacy cell inside the current key range, z outermost, then y, then x, so
// blocks are allocated in the same order as any other conversion of the same grid.
void ConvertCells(const LegacyGrid& legacy, ModelGrid& result)
{
    const AxisBox3i& keys = result.CellIndexBounds;
    const AxisBox3i& stored = legacy.Header.CellIndexBounds;
    const Vector3i& corner = legacy.Header.MinCoordCorner;
    // Starting no lower than the corner keeps dx, dy and dz non-negative, so the divisions and
    // remainders below are valid. The 64-bit type keeps the subtractions and the inclusive loops
    // from overflowing at the ends of the int32 range.
    const int64_t x0 = std::max<int64_t>({keys.Min.x, stored.Min.x, corner.x}), x1 = std::min<int64_t>(keys.Max.x, stored.Max.x);
    const int64_t y0 = std::max<int64_t>({keys.Min.y, stored.Min.y, corner.y}), y1 = std::min<int64_t>(keys.Max.y, stored.Max.y);
    const int64_t z0 = std::max<int64_t>({keys.Min.z, stored.Min.z, corner.z}), z1 = std::min<int64_t>(keys.Max.z, stored.Max.z);
    for (int64_t z = z0; z <= z1; ++z)
    {
        const int64_t dz = z - corner.z;
        // The table spans 32 * 16 = 512 cells in z and 1024 in x and y; offsets only grow, so
        // nothing further along the axis can be stored.
        if (dz / LegacyBlockZ >= LegacyBlocksPerAxis)
            break;
        for (int64_t y = y0; y <= y1; ++y)
        {
            const int64_t dy = y - corner.y;
            if (dy / LegacyBlockY >= LegacyBlocksPerAxis)
                break;
            for (int64_t x = x0; x <= x1; ++x)
            {
                const int64_t dx = x - corner.x;
                if (dx / LegacyBlockX >= LegacyBlocksPerAxis)
                    break;
                const uint16_t slot = legacy.Table[LegacyTableIndex(dx / LegacyBlockX, dy / LegacyBlockY, dz / LegacyBlockZ)];
                if (slot == NoBlock)
                {
                    // With dx = 5 this adds 26, reaching offset 31, and the loop's own increment
                    // moves on to 32, the next block's first cell.
                    x += LegacyBlockX - 1 - dx % LegacyBlockX;  // skip the rest of this absent block's row
                    continue;
                }
                const LegacyBlock& block = legacy.Blocks[slot];
                // Offsets (37, 3, 18) fall on local cell (5, 3, 2), so c = 5 + 96 + 2048 = 2149.
                const int64_t c = dx % LegacyBlockX + LegacyBlockX * (dy % LegacyBlockY) + LegacyBlockX * LegacyBlockY * (dz % LegacyBlockZ);
                if (block.CellType[c] == 0)
                    continue;
                const ModelGridCell cell =
                    ModelGrid::UnpackCell(block.CellType[c], block.CellData[c], block.Material[c], block.FaceMaterials, LegacyMaterialVersion);
                result.SetCell({int32_t(x), int32_t(y), int32_t(z)}, cell);
            }
        }
    }
}
} // namespace

// Flag bits 5-7 are dropped. For example, 0x00030005 becomes (5 << 3) | (3 << 12) = 0x3028.
uint64_t ConvertLegacyCellFlags(uint32_t flags)
{
    auto field = [flags](int from, int width, int to) {
        // Widened before the shift, because the last two fields land at bits 32 and 40.
        return uint64_t((flags >> from) & ((1u << width) - 1)) << to;
    };
    return field(0, 5, 3) | field(16, 4, 12) | field(8, 8, 16) | field(20, 4, 24) | field(24, 4, 32) | field(28, 4, 40);
}

bool ReadLegacyModelGrid(ISerializer& archive, int formatVersion, ModelGrid& result)
{
    LegacyGrid legacy;
    if (!ReadLegacyGrid(archive, formatVersion, legacy))
        return false;
    // Must come before ConvertCells, which clips to the result's key bounds.
    result.Initialize(legacy.Header.CellDimensions);
    if (!legacy.Blocks.empty())
        ConvertCells(legacy, result);
    return true;
}

} // namespace ZV
