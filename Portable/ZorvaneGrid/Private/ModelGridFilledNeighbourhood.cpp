#include "ModelGridFilledNeighbourhood.h"

#include "ModelGridBlockRange.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZV
{
namespace
{

constexpr int BlockSize = ModelGrid::BlockDimension;
constexpr uint16_t FilledType = uint16_t(EModelGridCellType::Filled);
// Directions in face-mask bit order: +X, -X, +Y, -Y, +Z, -Z.
constexpr int DirectionAxis[6] = {0, 0, 1, 1, 2, 2};
constexpr int DirectionStep[6] = {1, -1, 1, -1, 1, -1};

Vector3i BlockOrigin(const ModelGrid& grid, const Vector3i& blockKey)
{
    return blockKey * BlockSize + grid.MinCoordCorner;
}

bool IsBlockInsideBounds(const ModelGrid& grid, const Vector3i& blockKey)
{
    const Vector3i low = BlockOrigin(grid, blockKey);
    const Vector3i high = low + Vector3i(BlockSize - 1, BlockSize - 1, BlockSize - 1);
    return grid.CellIndexBounds.Contains(low) && grid.CellIndexBounds.Contains(high);
}

// The grid's own lookup, for cells whose block or bounds cannot be read directly.
bool HidesAt(const ModelGrid& grid, const Vector3i& key)
{
    bool bInside = false;
    return grid.GetCellType(key, bInside) == EModelGridCellType::Filled && bInside;
}

#if defined(__SSE2__)
// Bit x set for every lane x of the two vectors of eight 16-bit lanes that is all ones.
uint32_t LaneBits(__m128i low, __m128i high)
{
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}
#endif

// Bit x set for every cell x of a row of 16 cell types that is Filled.
uint32_t FilledBits(const uint16_t* types)
{
#if defined(__SSE2__)
    const __m128i filled = _mm_set1_epi16(short(FilledType));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(types));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(types + 8));
    return LaneBits(_mm_cmpeq_epi16(low, filled), _mm_cmpeq_epi16(high, filled));
#else
    uint32_t bits = 0;
    for (int x = 0; x < BlockSize; ++x)
        bits |= uint32_t(types[x] == FilledType) << x;
    return bits;
#endif
}

// Bit x set for every cell x of a row of 16 cell types whose type has a cell shape.
uint32_t ShapedBits(const uint16_t* types)
{
#if defined(__SSE2__)
    // Biased so that the shaped range starts at the lowest signed value: one signed compare.
    constexpr int Lowest = int(EModelGridCellType::Slab), Highest = int(EModelGridCellType::ParametricEdgeChamfer);
    const __m128i bias = _mm_set1_epi16(short(0x8000 - Lowest));
    const __m128i limit = _mm_set1_epi16(short(0x8000 + (Highest - Lowest) + 1 - 0x10000));
    const auto inRange = [&](const uint16_t* at) {
        const __m128i biased = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bias);
        return _mm_cmplt_epi16(biased, limit);
    };
    return LaneBits(inRange(types), inRange(types + 8));
#else
    uint32_t bits = 0;
    for (int x = 0; x < BlockSize; ++x)
        bits |= uint32_t(HasCellShape(EModelGridCellType(types[x]))) << x;
    return bits;
#endif
}

} // namespace

void ModelGridBlockBits::Read(const ModelGridBlock& block)
{
    const uint16_t* types = block.CellType.data();
    for (int z = 0; z < BlockSize; ++z)
        for (int y = 0; y < BlockSize; ++y)
        {
            const uint16_t* row = types + BlockSize * (y + BlockSize * z);
            Filled[z][y] = uint16_t(FilledBits(row));
            Shaped[z][y] = uint16_t(ShapedBits(row));
        }
}

void ModelGridBlockBitsTable::Reset(std::size_t count)
{
    m_slotOfBlock.assign(std::size_t(ModelGrid::BlockTableSize), -1);
    m_bits.resize(count);
}

const ModelGridBlockBits* ModelGridBlockBitsTable::Find(const Vector3i& blockKey) const
{
    if (m_slotOfBlock.empty())
        return nullptr;
    const int32_t slot = m_slotOfBlock[std::size_t(ModelGrid::GetBlockTableIndex(blockKey))];
    return slot >= 0 ? &m_bits[std::size_t(slot)] : nullptr;
}

void ModelGridFilledNeighbourhood::Gather(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                                          bool bIndependent, const ModelGridBlockBitsTable& bits)
{
    std::memset(m_hides, 0, sizeof(m_hides));
    const Vector3i origin = BlockOrigin(grid, blockKey);
    const bool bInsideBounds = IsBlockInsideBounds(grid, blockKey);
    GatherInside(grid, block, bits.Find(blockKey), origin, bInsideBounds);
    if (bIndependent)
        return;  // the layers outside stay 0: faces toward other blocks always show
    for (int direction = 0; direction < 6; ++direction)
        GatherFace(grid, blockKey, origin, bInsideBounds, direction, bits);
}

void ModelGridFilledNeighbourhood::GatherInside(const ModelGrid& grid, const ModelGridBlock& block, const ModelGridBlockBits* own,
                                                const Vector3i& origin, bool bBlockInsideBounds)
{
    ModelGridBlockBits read;
    if (own == nullptr)
    {
        read.Read(block);
        own = &read;
    }
    for (int z = 0; z < BlockSize; ++z)
        for (int y = 0; y < BlockSize; ++y)
        {
            m_filled[z][y] = own->Filled[z][y];
            m_shaped[z][y] = own->Shaped[z][y];
        }
    if (bBlockInsideBounds)
    {
        for (int z = 0; z < BlockSize; ++z)
            for (int y = 0; y < BlockSize; ++y)
                m_hides[z + 1][y + 1] = m_filled[z][y] << 1;
        return;
    }
    for (int z = 0; z < BlockSize; ++z)
        for (int y = 0; y < BlockSize; ++y)
            for (int x = 0; x < BlockSize; ++x)
                SetHides(x, y, z, HidesAt(grid, origin + Vector3i(x, y, z)));
}

void ModelGridFilledNeighbourhood::GatherFace(const ModelGrid& grid, const Vector3i& blockKey, const Vector3i& origin,
                                              bool bBlockInsideBounds, int direction, const ModelGridBlockBitsTable& bits)
{
    const int axis = DirectionAxis[direction];
    const int step = DirectionStep[direction];
    Vector3i neighbourKey = blockKey;
    neighbourKey[axis] += step;
    const bool bInLattice = neighbourKey[axis] >= 0 && neighbourKey[axis] < ModelGrid::BlocksPerAxis;
    const bool bDirect = bBlockInsideBounds && bInLattice && IsBlockInsideBounds(grid, neighbourKey);
    const int outside = step > 0 ? BlockSize : -1;    // the layer's position along the axis
    const int across = step > 0 ? 0 : BlockSize - 1;  // the same layer in the neighbour block
    if (!bDirect)
    {
        const int u = axis == 0 ? 1 : 0;
        const int v = axis == 2 ? 1 : 2;
        for (int b = 0; b < BlockSize; ++b)
            for (int a = 0; a < BlockSize; ++a)
            {
                int local[3];
                local[axis] = outside;
                local[u] = a;
                local[v] = b;
                SetHides(local[0], local[1], local[2], HidesAt(grid, origin + Vector3i(local[0], local[1], local[2])));
            }
        return;
    }
    if (const ModelGridBlockBits* known = bits.Find(neighbourKey))
    {
        GatherFaceFromBits(*known, axis, outside, across);
        return;
    }
    const ModelGridBlock* neighbour = FindAllocatedModelGridBlock(grid, neighbourKey);
    if (neighbour == nullptr)
        return;  // an unallocated block is all Empty
    const uint16_t* types = neighbour->CellType.data();
    const auto typeRow = [types](int y, int z) { return types + BlockSize * (y + BlockSize * z); };
    if (axis == 0)  // one bit per row, at x = -1 or 16, still 0 until now
    {
        for (int z = 0; z < BlockSize; ++z)
            for (int y = 0; y < BlockSize; ++y)
                m_hides[z + 1][y + 1] |= uint32_t(typeRow(y, z)[across] == FilledType) << (outside + 1);
    }
    else if (axis == 1)  // whole rows at y = -1 or 16
    {
        for (int z = 0; z < BlockSize; ++z)
            m_hides[z + 1][outside + 1] = FilledBits(typeRow(across, z)) << 1;
    }
    else  // whole rows at z = -1 or 16
    {
        for (int y = 0; y < BlockSize; ++y)
            m_hides[outside + 1][y + 1] = FilledBits(typeRow(y, across)) << 1;
    }
}

void ModelGridFilledNeighbourhood::GatherFaceFromBits(const ModelGridBlockBits& neighbour, int axis, int outside, int across)
{
    if (axis == 0)  // one bit per row, at x = -1 or 16, still 0 until now
    {
        for (int z = 0; z < BlockSize; ++z)
            for (int y = 0; y < BlockSize; ++y)
                m_hides[z + 1][y + 1] |= ((uint32_t(neighbour.Filled[z][y]) >> across) & 1u) << (outside + 1);
    }
    else if (axis == 1)  // whole rows at y = -1 or 16
    {
        for (int z = 0; z < BlockSize; ++z)
            m_hides[z + 1][outside + 1] = uint32_t(neighbour.Filled[z][across]) << 1;
    }
    else  // whole rows at z = -1 or 16
    {
        for (int y = 0; y < BlockSize; ++y)
            m_hides[outside + 1][y + 1] = uint32_t(neighbour.Filled[across][y]) << 1;
    }
}

} // namespace ZV
