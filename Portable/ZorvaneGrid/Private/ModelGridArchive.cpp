// Storing and restoring a ModelGrid: format version 3 is written; 1 and 2 are converted on load.

#include "ZorvaneGrid/ModelGrid.h"

#include "ModelGridArchiveRecords.h"
#include "ModelGridLegacyReader.h"
#include "ZorvaneGrid/BufferSerializers.h"

#include "ZorvaneCore/Serializer.h"

#include <limits>
#include <memory>

namespace ZV
{

namespace
{
namespace Records = ModelGridArchiveRecords;

// Writes one block as its slot record, a compression marker, three run-length coded cell arrays
// and the face entries; the && chain stops at the first failure. entry.Block must point to a
// block. ReadCurrentGrid and ReadBlockBuffers read these records in the same order, and the array
// names repeat from block to block, so a change of order here needs the same change there.
bool WriteBlock(ISerializer& archive, uint64_t slot, const ModelGridBlockSlot& entry)
{
    const ModelGridBlock& block = *entry.Block;
    const int32_t compression = Records::RunLengthCompression;
    return Records::WriteBlockKey(archive, slot, entry.BlockKey) && archive.WriteBytes(Records::CompressionKey, &compression, sizeof(compression)) &&
           store_buffer_rle(std::span<const uint16_t>(block.CellType.data(), block.CellType.count()), archive, "CellType") &&
           store_buffer_rle(std::span<const uint64_t>(block.CellData.data(), block.CellData.count()), archive, "CellData") &&
           store_buffer_rle(std::span<const uint64_t>(block.Material.data(), block.Material.count()), archive, "Material") &&
           store_unsafe_vector(block.FaceMaterials, archive, "FaceMaterials");
}

// A stored header is usable when every valid key maps into the 16 x 16 x 16 block table, every
// bound that drives a loop stays inside the lattice, and the whole lattice is made of 32-bit keys:
// block origins are computed from the corner for every block, not only those holding valid keys.
bool IsUsableHeader(const ModelGridArchiveHeader& header)
{
    const Vector3i& low = header.MinCoordCorner;
    // span is 64-bit, so the sums below are too and cannot wrap: a corner at 2147483647 plus a
    // positive span comes out above largestKey and is refused instead of turning negative.
    const int64_t span = ModelGrid::KeysPerAxis - 1;
    const int64_t largestKey = std::numeric_limits<int32_t>::max();
    if (low.x + span > largestKey || low.y + span > largestKey || low.z + span > largestKey)
        return false;
    const AxisBox3i keys = Records::NormalizeEmpty(header.CellIndexBounds);
    if (!keys.IsEmpty() && !Records::BoxWithin(keys, low.x, low.y, low.z, low.x + span, low.y + span, low.z + span))
        return false;
    const AxisBox3i modified = Records::NormalizeEmpty(header.ModifiedKeyBounds);
    // Modified keys must lie within the cell bounds, so a non-empty modified box beside empty cell
    // bounds is refused. Both boxes empty is accepted, as there is then no range to check.
    if (!modified.IsEmpty() && (keys.IsEmpty() || !Records::BoxWithin(modified, keys.Min.x, keys.Min.y, keys.Min.z, keys.Max.x, keys.Max.y, keys.Max.z)))
        return false;
    const AxisBox3i chunks = Records::NormalizeEmpty(header.AllocatedChunkBounds);
    // Chunk bounds count blocks, not cell keys, so they are held against 0 to 15 and the corner
    // plays no part.
    const int64_t lastBlock = ModelGrid::BlocksPerAxis - 1;
    return chunks.IsEmpty() || Records::BoxWithin(chunks, 0, 0, 0, lastBlock, lastBlock, lastBlock);
}

// ReadCurrentGrid needs this test before GetBlockTableIndex, because the result indexes BlockTable
// directly. The upper end is exclusive: 15 passes on an axis, 16 and -1 do not.
bool IsValidBlockKey(const Vector3i& key)
{
    auto inRange = [](int32_t v) { return v >= 0 && v < ModelGrid::BlocksPerAxis; };
    return inRange(key.x) && inRange(key.y) && inRange(key.z);
}

// Each face colour entry must belong to one cell of the block whose material word names it back;
// otherwise a later edit of that cell would release or overwrite the wrong entry.
bool AreFaceEntriesConsistent(const ModelGridBlock& block)
{
    for (size_t entry = 0; entry < block.FaceMaterials.size(); ++entry)
    {
        const uint16_t owner = block.FaceMaterials[entry].CellIndex;
        // The range test must come first, as owner is about to index Material.
        if (owner >= ModelGrid::CellsPerBlock)
            return false;
        const uint64_t word = block.Material[owner];
        // The low byte must be at least 8 and bits 32 to 47 must hold the entry number: for entry
        // 3, 0x0000000300000008 passes and 0x0000000200000008 fails. A word holds one number, so
        // two entries cannot share a cell.
        if ((word & 0xFF) < 8 || ((word >> 32) & 0xFFFF) != entry)
            return false;
    }
    return true;
}

// Fills the block from run-length coded or plain arrays. Any marker other than
// RunLengthCompression takes the plain path. After false the block may be partly filled, so the
// caller has to drop it.
bool ReadBlockBuffers(ISerializer& archive, ModelGridBlock& block)
{
    int32_t compression = 0;
    if (!archive.ReadBytes(Records::CompressionKey, sizeof(compression), &compression))
        return false;
    const uint64_t cells = ModelGrid::CellsPerBlock;
    bool bRead = false;
    if (compression == Records::RunLengthCompression)
        bRead = restore_buffer_rle(block.CellType, archive, "CellType", cells) && restore_buffer_rle(block.CellData, archive, "CellData", cells) &&
                restore_buffer_rle(block.Material, archive, "Material", cells);
    else
        bRead = restore_dynamic_buffer(block.CellType, archive, "CellType", cells) &&
                restore_dynamic_buffer(block.CellData, archive, "CellData", cells) && restore_dynamic_buffer(block.Material, archive, "Material", cells);
    // Exact counts are required because cells are looked up by index; a shorter array would let
    // Material[owner] in AreFaceEntriesConsistent run out of bounds.
    if (!bRead || block.CellType.count() != cells || block.CellData.count() != cells || block.Material.count() != cells)
        return false;
    return restore_unsafe_vector(block.FaceMaterials, archive, "FaceMaterials", cells) && AreFaceEntriesConsistent(block);
}

// Reads the body of a version-3 archive into a freshly constructed grid.
bool ReadCurrentGrid(ISerializer& archive, ModelGrid& grid)
{
    ModelGridArchiveHeader header;
    // Blocks cannot outnumber table entries, as no two may share one, so a larger count is refused
    // before the loop below runs on it.
    if (!Records::ReadHeader(archive, header) || !IsUsableHeader(header) || header.NumAllocatedBlocks > ModelGrid::BlockTableSize)
        return false;
    grid.CellDimensions = header.CellDimensions;
    grid.MinCoordCorner = header.MinCoordCorner;
    grid.CellIndexBounds = header.CellIndexBounds;
    grid.AllocatedChunkBounds = Records::NormalizeEmpty(header.AllocatedChunkBounds);
    grid.ModifiedKeyBounds = Records::NormalizeEmpty(header.ModifiedKeyBounds);
    // The table starts with each entry marked unallocated. The duplicate test in the loop depends
    // on this, and keys without a stored block keep the mark.
    grid.BlockTable.resize(ModelGrid::BlockTableSize);
    for (uint16_t& entry : grid.BlockTable)
        entry = ModelGrid::UnallocatedBlock;

    for (uint64_t slot = 0; slot < header.NumAllocatedBlocks; ++slot)
    {
        Vector3i blockKey;
        if (!Records::ReadBlockKey(archive, slot, blockKey) || !IsValidBlockKey(blockKey))
            return false;
        uint16_t& tableEntry = grid.BlockTable[ModelGrid::GetBlockTableIndex(blockKey)];
        // A taken entry means two stored blocks claim the same key. Accepting the second would
        // leave the first in Blocks with no table entry leading to it.
        if (tableEntry != ModelGrid::UnallocatedBlock)
            return false;
        // The unique_ptr frees the block if its buffers are refused; release hands it to the grid
        // once they have passed.
        auto block = std::make_unique<ModelGridBlock>();
        if (!ReadBlockBuffers(archive, *block))
            return false;
        grid.Blocks.push_back({block.release(), blockKey});
        // One block is appended per pass, so slot equals its index in Blocks. It stays below
        // BlockTableSize, 4096 for a 16 x 16 x 16 table, and so fits 16 bits.
        tableEntry = static_cast<uint16_t>(slot);
    }
    return true;
}
} // namespace

// Writes the version, then the header, then the blocks in the order of Blocks, so that a block's
// slot number is its index there. A failed write returns at once, and nothing already written is
// taken back here.
bool ModelGrid::Store(ISerializer& archive) const
{
    const uint64_t version = CurrentFormatVersion;
    if (!archive.WriteUInt64(Records::VersionKey, version))
        return false;
    ModelGridArchiveHeader header;
    header.CellDimensions = CellDimensions;
    header.MinCoordCorner = MinCoordCorner;
    header.CellIndexBounds = CellIndexBounds;
    header.AllocatedChunkBounds = AllocatedChunkBounds;
    header.ModifiedKeyBounds = ModifiedKeyBounds;
    header.BlockDimensions = {BlockDimension, BlockDimension, BlockDimension};
    header.IndexDimensions = {BlocksPerAxis, BlocksPerAxis, BlocksPerAxis};
    header.NumAllocatedBlocks = Blocks.size();
    if (!Records::WriteHeader(archive, header))
        return false;
    for (uint64_t slot = 0; slot < Blocks.size(); ++slot)
        if (!WriteBlock(archive, slot, Blocks[slot]))
            return false;
    return true;
}

bool ModelGrid::Restore(ISerializer& archive)
{
    uint64_t version = 0;
    // A version above the current one is refused before any other record is read.
    if (!archive.ReadUInt64(Records::VersionKey, version) || version > CurrentFormatVersion)
        return false;
    // Everything is read into a separate grid, so a failed load leaves this one as it was.
    ModelGrid loaded;
    // Version 3 takes the current reader and 1 goes to the legacy reader as 1; the remaining
    // values, 2 and 0, are both read as 2.
    const bool bRead = version == CurrentFormatVersion ? ReadCurrentGrid(archive, loaded)
                                                       : ReadLegacyModelGrid(archive, version == 1 ? 1 : 2, loaded);
    if (!bRead)
        return false;
    *this = std::move(loaded);
    return true;
}

} // namespace ZV
