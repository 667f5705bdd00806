#pragma once

#include "ZorvaneCore/Vector3.h"

#include <cstdint>
#include <vector>

namespace ZV
{

class ModelGrid;
struct ModelGridBlock;

// The Filled and shaped cells of one block as bit rows ([z][y], bit x for cell x).
struct ModelGridBlockBits
{
    uint16_t Filled[16][16];
    uint16_t Shaped[16][16];

    void Read(const ModelGridBlock& block);
};

// The bits of the blocks one meshing pass covers, read from their cell types once before the pass,
// so that each block and its neighbours take them from here instead of reading the cell types of
// every neighbour again. Blocks without bits are read from their cell types.
class ModelGridBlockBitsTable
{
public:
    // Forgets every block's bits and makes room for `count` blocks.
    void Reset(std::size_t count);
    // Gives the block with table index `tableIndex` (ModelGrid::GetBlockTableIndex) slot `slot`
    // (below the Reset count), one slot per block.
    void Assign(int tableIndex, std::size_t slot) { m_slotOfBlock[std::size_t(tableIndex)] = int32_t(slot); }
    // A slot's bits, for the caller to fill before any Find.
    ModelGridBlockBits& At(std::size_t slot) { return m_bits[slot]; }
    const ModelGridBlockBits* Find(const Vector3i& blockKey) const;

private:
    std::vector<int32_t> m_slotOfBlock;  // by block table index; -1 for blocks without bits
    std::vector<ModelGridBlockBits> m_bits;
};

// The Filled cells of a block and of the layers just outside its six faces, gathered once per
// block as bit rows, so that the cells with a face showing are found sixteen at a time and a
// cell's face mask is a few shifts. A cell hides its neighbours' faces when it is Filled and inside
// the grid's key bounds; with `bIndependent` the layers outside the block hide nothing.
class ModelGridFilledNeighbourhood
{
public:
    // Takes the block's and its neighbours' bits from `bits` where it has them.
    void Gather(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey, bool bIndependent,
                const ModelGridBlockBitsTable& bits);

    // The words of one row of the block and of its four neighbour rows, read once per row, from
    // which each cell's state is a few shifts.
    struct Row
    {
        uint32_t Filled;   // bit x: cell x is Filled
        uint32_t Along;    // bit x + 1: cell x of the row hides faces toward it
        uint32_t PlusY, MinusY, PlusZ, MinusZ;  // the same for the neighbour rows

        bool IsFilled(int x) const { return ((Filled >> x) & 1u) != 0; }

        // Bit d set when the face of the Filled cell x toward direction d (+X, -X, +Y, -Y, +Z, -Z)
        // is not hidden.
        uint32_t FaceMask(int x) const
        {
            const uint32_t along = Along >> x;  // bit 0: cell x - 1, bit 2: cell x + 1
            const uint32_t hidden = ((along >> 2) & 1u) | ((along << 1) & 2u) | (((PlusY >> x) << 1) & 4u) |
                                    (((MinusY >> x) << 2) & 8u) | (((PlusZ >> x) << 3) & 16u) | (((MinusZ >> x) << 4) & 32u);
            return hidden ^ 0x3Fu;
        }
    };

    // Row (y, z) of the block (each 0..15).
    Row GetRow(int y, int z) const
    {
        return {m_filled[z][y], m_hides[z + 1][y + 1], m_hides[z + 1][y + 2], m_hides[z + 1][y], m_hides[z + 2][y + 1],
                m_hides[z][y + 1]};
    }

    // The cells of row (y, z) of the block (bit x for cell x) that add geometry: shaped cells, and
    // Filled cells with at least one face showing.
    uint32_t CellsToMesh(int y, int z) const
    {
        const uint32_t row = m_hides[z + 1][y + 1];
        const uint32_t enclosed = (row >> 2) & row & (m_hides[z + 1][y + 2] >> 1) & (m_hides[z + 1][y] >> 1) &
                                  (m_hides[z + 2][y + 1] >> 1) & (m_hides[z][y + 1] >> 1);
        return (m_filled[z][y] & ~enclosed & RowMask) | m_shaped[z][y];
    }

private:
    static constexpr int Size = 16;
    static constexpr uint32_t RowMask = 0xFFFFu;

    void GatherInside(const ModelGrid& grid, const ModelGridBlock& block, const ModelGridBlockBits* own, const Vector3i& origin,
                      bool bBlockInsideBounds);
    void GatherFace(const ModelGrid& grid, const Vector3i& blockKey, const Vector3i& origin, bool bBlockInsideBounds,
                    int direction, const ModelGridBlockBitsTable& bits);
    // The layer outside the face along `axis` (at `outside`) from the neighbour's layer `across`.
    void GatherFaceFromBits(const ModelGridBlockBits& neighbour, int axis, int outside, int across);
    void SetHides(int x, int y, int z, bool bHides)
    {
        uint32_t& row = m_hides[z + 1][y + 1];
        row = (row & ~(1u << (x + 1))) | (uint32_t(bHides) << (x + 1));
    }

    // Rows [z + 1][y + 1] for z, y in -1..16, bit x + 1 for x in -1..16: the cell hides faces
    // toward it. Rows and bits outside the block's faces are 0 and never read.
    uint32_t m_hides[Size + 2][Size + 2];
    uint32_t m_filled[Size][Size];  // [z][y], bit x: the block's Filled cells
    uint32_t m_shaped[Size][Size];  // [z][y], bit x: cells of a type with a cell shape
};

} // namespace ZV
