#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/DynamicBuffer.h"
#include "ZorvaneCore/Frame3d.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <cstdint>

namespace ZV
{

class ISerializer;
class ModelGridCellTransform;

// Per-face colours of one cell of a block; 36 bytes, stored byte for byte (little-endian).
struct ModelGridFaceColorsEntry
{
    uint16_t CellIndex = 0;  // owning cell within the block, 0..4095
    uint16_t Reserved = 0;
    ModelGridColor Colors[ModelGridNumFaceColors] = {};
};
static_assert(sizeof(ModelGridFaceColorsEntry) == 36, "face colour entries are stored byte for byte");

// One allocated 16 x 16 x 16 block: four parallel arrays indexed by cell index
// x + 16 y + 256 z (x fastest). Material words are packed (see ModelGrid).
struct ModelGridBlock
{
    dynamic_buffer<uint16_t> CellType;
    dynamic_buffer<uint64_t> CellData;
    dynamic_buffer<uint64_t> Material;
    // One entry per cell whose material is PerFaceColors, in no particular order.
    unsafe_vector<ModelGridFaceColorsEntry> FaceMaterials;
};

// A slot of the block list. The block is owned by the grid that holds the slot.
struct ModelGridBlockSlot
{
    ModelGridBlock* Block = nullptr;
    Vector3i BlockKey;  // each component 0..15
};

// Sparse block model: a lattice of 256 x 256 x 256 cells addressed by integer keys, kept in
// 16 x 16 x 16 blocks allocated on the first write and found through a table of 4,096 16-bit slot
// numbers. Every lookup is constant time. The grid does no locking: one writer at a time, and
// readers only while nobody writes.
//
// Packed material word (byte 0 least significant):
//   bits 0-7   material type (0, 1 or 8)
//   bits 8-31  R, G, B of the colour (for PerFaceColors whatever the word held before)
//   bits 32-47 alpha or material index; for PerFaceColors the cell's entry in FaceMaterials
//   bits 48-63 zero
//
// A grid must be initialised (Initialize, or a successful Restore) before cell operations; until
// then every key is refused.
class ModelGrid
{
public:
    static constexpr int BlockDimension = 16;
    static constexpr int CellsPerBlock = BlockDimension * BlockDimension * BlockDimension;
    static constexpr int BlocksPerAxis = 16;
    static constexpr int BlockTableSize = BlocksPerAxis * BlocksPerAxis * BlocksPerAxis;
    static constexpr int KeysPerAxis = BlockDimension * BlocksPerAxis;
    static constexpr uint16_t UnallocatedBlock = 0xFFFF;
    static constexpr int CurrentFormatVersion = 3;

    Vector3d CellDimensions;
    AxisBox3i CellIndexBounds;  // inclusive range of valid keys
    dynamic_buffer<uint16_t> BlockTable;  // entry bx + 16 by + 256 bz: slot number or UnallocatedBlock
    unsafe_vector<ModelGridBlockSlot> Blocks;  // in allocation order, never removed one by one
    Vector3i MinCoordCorner;  // key of the lattice's minimum corner
    AxisBox3i AllocatedChunkBounds;  // block keys of all allocated blocks
    AxisBox3i ModifiedKeyBounds;  // every key written since initialisation
    ModelGridCell DefaultCell;  // all zero; read for unallocated cells and keys outside the grid

    // Zero dimensions and bounds, no block table, no blocks.
    ModelGrid();
    ~ModelGrid();
    ModelGrid(const ModelGrid&) = delete;
    ModelGrid& operator=(const ModelGrid&) = delete;
    // Releases this grid's blocks and table, takes over the source's, copies the other fields;
    // the source keeps no table and no blocks.
    ModelGrid& operator=(ModelGrid&& source) noexcept;

    // Sets the cell size, a fresh table of 4,096 unallocated entries, MinCoordCorner -128 and key
    // bounds -128..127 per axis, and empty allocated and modified bounds. Blocks already held are
    // not touched: reset a grid by moving a freshly initialised one into it.
    void Initialize(const Vector3d& cellDimensions);

    // Replaces the contents by a deep copy of `other`.
    void CopyFrom(const ModelGrid& other);

    // Whether the key lies inside CellIndexBounds (inclusive).
    bool IsValidKey(const Vector3i& key) const;
    // floor(point / CellDimensions) per axis; a quotient outside the 32-bit range (or not a number)
    // gives -2147483648. `bInside` tells whether the key is valid.
    Vector3i GetCellKeyAtPoint(const Vector3d& point, bool& bInside) const;
    // [key * CellDimensions, (key + 1) * CellDimensions) per axis.
    AxisBox3d GetCellBox(const Vector3i& key) const;
    // The grid frame's rotation, with the origin moved to the cell's low corner.
    Frame3d GetCellFrame(const Vector3i& key, const Frame3d& gridFrame) const;

    // Empty with `bInside` false outside the grid; Empty with `bInside` true in an unallocated block.
    EModelGridCellType GetCellType(const Vector3i& key, bool& bInside) const;
    // False outside the grid; true in an unallocated block or for a stored Empty type.
    bool IsCellEmpty(const Vector3i& key) const;
    // The cell at a key; DefaultCell with `bInside` false outside the grid.
    ModelGridCell GetCellInfo(const Vector3i& key, bool& bInside) const;
    // False (record untouched) outside the grid; otherwise fills `cell` as GetCellInfo does.
    bool GetCell(const Vector3i& key, ModelGridCell& cell) const;
    // False outside the grid. Otherwise resets `transform`, fills it for a cell of type 4..12 and
    // returns true. `bFullSize` makes the shape fill the whole cell.
    bool GetCellShapeTransform(const Vector3i& key, ModelGridCellTransform& transform, bool bFullSize) const;

    // Writes a cell, allocating its block when needed, and grows ModifiedKeyBounds (also when the
    // cell stays as it was). `previous`, when given, receives the cell's former contents.
    // False, with nothing changed, outside the grid.
    bool SetCell(const Vector3i& key, const ModelGridCell& cell, ModelGridCell* previous = nullptr);

    // ModifiedKeyBounds grown by N; for a grid never written, (-N..N) per axis, or the empty box for N = 0.
    AxisBox3i GetModifiedKeyBounds(int32_t expand) const;
    // Bounds of the occupied keys inside ModifiedKeyBounds grown by N; with none occupied, the
    // fallback of GetModifiedKeyBounds.
    AxisBox3i ComputeOccupiedKeyBounds(int32_t expand) const;

    // Writes the grid as format version 3. True only when every record was written.
    bool Store(ISerializer& archive) const;
    // Reads a grid stored in format version 1, 2 or 3 (older versions are converted). The archive
    // is treated as untrusted: a malformed, truncated or newer archive returns false and leaves
    // this grid exactly as it was.
    bool Restore(ISerializer& archive);

    // Reads a packed cell. `formatVersion` 3 is the current layout; 1 and 2 read the material index
    // of RGBColorPlusIndex from bits 8-15. Unreadable material words give RGBA (255, 105, 180, 255).
    static ModelGridCell UnpackCell(uint16_t cellType, uint64_t cellData, uint64_t materialWord,
                                    const unsafe_vector<ModelGridFaceColorsEntry>& faceMaterials, int formatVersion);

    // Block-table entry of a block key (each component 0..15).
    static constexpr int GetBlockTableIndex(const Vector3i& blockKey)
    {
        return blockKey.x + BlocksPerAxis * blockKey.y + BlocksPerAxis * BlocksPerAxis * blockKey.z;
    }
    // Index of a cell within its block from the key's lattice offset (0..255 per axis).
    static constexpr int GetCellIndexInBlock(int32_t dx, int32_t dy, int32_t dz)
    {
        return (dx % BlockDimension) + BlockDimension * (dy % BlockDimension) + BlockDimension * BlockDimension * (dz % BlockDimension);
    }

private:
    struct CellLocation
    {
        const ModelGridBlock* Block = nullptr;  // null for an unallocated block
        int CellIndex = 0;
    };

    // False for a key outside the grid (or a grid without a block table).
    bool LocateCell(const Vector3i& key, CellLocation& location) const;
    ModelGridBlock& GetOrAllocateBlock(const Vector3i& blockKey);
    void InitializeBlock(ModelGridBlock& block) const;
    static void SetCellInBlock(ModelGridBlock& block, int cellIndex, const ModelGridCell& cell, ModelGridCell* previous);
    void ReleaseBlocks();
};

} // namespace ZV
