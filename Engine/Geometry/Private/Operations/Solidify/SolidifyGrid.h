// The sparse voxel grid the solidifier samples: a dense table of 8x8x8 blocks over the grid box, of
// which only the blocks that need samples hold any, and per block the voxels that were evaluated.
// Voxel (I, J, K) sits at Origin + (I, J, K) * CellSize. A block's voxel (x, y, z) is at offset
// (x << 6) | (y << 3) | z, the order the voxel mesher's leaves use too, so blocks become leaves as is.
#pragma once

#include "Math/Vector.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace UE::Geometry::Solidify
{
constexpr int32_t BlockLog2 = 3;
constexpr int32_t BlockSize = 1 << BlockLog2;
constexpr int32_t BlockVoxels = BlockSize * BlockSize * BlockSize;

inline int32_t VoxelOffset(int32_t X, int32_t Y, int32_t Z) { return (X << (2 * BlockLog2)) | (Y << BlockLog2) | Z; }

enum class EBlockKind : uint8_t
{
    Band,     // holds voxels near the triangles; the rest of it takes its side from them
    Full      // every voxel evaluated: the winding field may cross the threshold anywhere in it
};

using FVoxelMask = std::array<uint64_t, BlockVoxels / 64>;

inline bool TestBit(const FVoxelMask& Mask, int32_t Offset) { return (Mask[size_t(Offset >> 6)] >> (Offset & 63)) & 1; }
inline void SetBit(FVoxelMask& Mask, int32_t Offset) { Mask[size_t(Offset >> 6)] |= uint64_t(1) << (Offset & 63); }

struct FSampleBlock
{
    int32_t Coord[3] = {0, 0, 0}; // block coordinates (voxel coordinates / BlockSize)
    EBlockKind Kind = EBlockKind::Band;
    FVoxelMask BandMask{};   // voxels near the triangles
    FVoxelMask Crossed[3]{}; // per axis: a triangle crosses the segment from the voxel to its +axis neighbour
    FVoxelMask ActiveMask{}; // voxels that hold a sampled value
    std::array<float, BlockVoxels> Distance; // to the nearest triangle where within the band width, else float max
    std::array<float, BlockVoxels> Values{}; // signed: negative inside

    FSampleBlock() { Distance.fill(std::numeric_limits<float>::max()); }
};

struct FSampleGrid
{
    FVector3d Origin = FVector3d::Zero();
    double CellSize = 1.0;
    int32_t Dims[3] = {0, 0, 0};      // voxels per axis
    int32_t BlockDims[3] = {0, 0, 0}; // blocks per axis
    float Background = 1.0f;          // the value of every voxel outside any block, far outside
    std::vector<int32_t> BlockIndex;  // per block cell: index into Blocks, or -1
    std::vector<FSampleBlock> Blocks;

    int64_t BlockCellIndex(int32_t BX, int32_t BY, int32_t BZ) const
    {
        return (int64_t(BZ) * BlockDims[1] + BY) * BlockDims[0] + BX;
    }
    FVector3d VoxelCenter(int32_t I, int32_t J, int32_t K) const { return Origin + FVector3d(I, J, K) * CellSize; }
    /** The block index holding voxel (I, J, K) and the voxel's offset in it; -1 when no block holds it. */
    int32_t FindVoxel(int32_t I, int32_t J, int32_t K, int32_t& OffsetOut) const
    {
        if (I < 0 || J < 0 || K < 0 || I >= BlockDims[0] * BlockSize || J >= BlockDims[1] * BlockSize || K >= BlockDims[2] * BlockSize) return -1;
        OffsetOut = VoxelOffset(I & (BlockSize - 1), J & (BlockSize - 1), K & (BlockSize - 1));
        return BlockIndex[size_t(BlockCellIndex(I >> BlockLog2, J >> BlockLog2, K >> BlockLog2))];
    }
};
} // namespace UE::Geometry::Solidify
