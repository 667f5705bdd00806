// Coarse crossing detection and per-voxel sampling, both in parallel; blocks are independent, so
// each is filled by one worker without locks.
#include "SolidifySampling.h"

#include "SolidifyBand.h"
#include "SolidifyBandSigns.h"

#include "Async/ParallelFor.h"
#include "Spatial/FastWindingTree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace UE::Geometry::Solidify
{
namespace
{
// Corners this close to the threshold are not trusted to tell the block's side.
constexpr double CornerMargin = 0.02;

bool InMargin(const FSampleGrid& Grid, int32_t I, int32_t J, int32_t K)
{
    return I < 1 || J < 1 || K < 1 || I > Grid.Dims[0] - 2 || J > Grid.Dims[1] - 2 || K > Grid.Dims[2] - 2;
}

bool IsBandVoxel(const FSampleBlock& Block, int32_t Offset) { return TestBit(Block.BandMask, Offset); }
void SetActive(FSampleBlock& Block, int32_t Offset) { SetBit(Block.ActiveMask, Offset); }
} // namespace

bool MarkCrossingBlocks(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress)
{
    const int32_t CX = Grid.BlockDims[0] + 1, CY = Grid.BlockDims[1] + 1, CZ = Grid.BlockDims[2] + 1;
    // Side of each corner: +1 clearly inside, -1 clearly outside, 0 too close to tell.
    std::vector<int8_t> Side(size_t(CX) * size_t(CY) * size_t(CZ));
    const auto CornerIndex = [&](int32_t X, int32_t Y, int32_t Z) { return (size_t(Z) * size_t(CY) + size_t(Y)) * size_t(CX) + size_t(X); };
    // Only corners of blocks outside the band are asked: the band's blocks are sampled anyway.
    std::vector<uint8_t> Needed(Side.size(), 0);
    for (int32_t BZ = 0; BZ < Grid.BlockDims[2]; ++BZ)
        for (int32_t BY = 0; BY < Grid.BlockDims[1]; ++BY)
            for (int32_t BX = 0; BX < Grid.BlockDims[0]; ++BX)
                if (Grid.BlockIndex[size_t(Grid.BlockCellIndex(BX, BY, BZ))] < 0)
                    for (int32_t C = 0; C < 8; ++C) Needed[CornerIndex(BX + (C & 1), BY + ((C >> 1) & 1), BZ + ((C >> 2) & 1))] = 1;
    std::atomic<bool> bCancelled{false};
    ParallelFor("SolidifyCorners", CZ * CY, 1, [&](int32_t Row) {
        if (bCancelled.load(std::memory_order_relaxed)) return;
        if (Progress && Progress->Cancelled())
        {
            bCancelled = true;
            return;
        }
        const int32_t Z = Row / CY, Y = Row % CY;
        for (int32_t X = 0; X < CX; ++X)
        {
            const int32_t I = X * BlockSize, J = Y * BlockSize, K = Z * BlockSize;
            int8_t S = -1;
            if (Needed[CornerIndex(X, Y, Z)] && !InMargin(Grid, I, J, K))
            {
                const double W = Winding.FastWindingNumber(Grid.VoxelCenter(I, J, K)) - Settings.WindingThreshold;
                S = W > CornerMargin ? 1 : (W < -CornerMargin ? -1 : 0);
            }
            Side[CornerIndex(X, Y, Z)] = S;
        }
    }, EParallelForFlags::Unbalanced);
    if (bCancelled) return false;

    for (int32_t BZ = 0; BZ < Grid.BlockDims[2]; ++BZ)
        for (int32_t BY = 0; BY < Grid.BlockDims[1]; ++BY)
            for (int32_t BX = 0; BX < Grid.BlockDims[0]; ++BX)
            {
                if (Grid.BlockIndex[size_t(Grid.BlockCellIndex(BX, BY, BZ))] >= 0) continue;
                int32_t Inside = 0, Outside = 0;
                for (int32_t C = 0; C < 8; ++C)
                {
                    const int8_t S = Side[CornerIndex(BX + (C & 1), BY + ((C >> 1) & 1), BZ + ((C >> 2) & 1))];
                    Inside += S > 0;
                    Outside += S < 0;
                }
                if (Inside == 8 || Outside == 8) continue;
                Grid.Blocks[size_t(FindOrAddBlock(Grid, BX, BY, BZ))].Kind = EBlockKind::Full;
            }
    return true;
}

int64_t SampleBlocks(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress)
{
    const double H = Grid.CellSize;
    // Band distances are exact up to the band's half width; farther ones are clamped to it.
    Grid.Background = float((Settings.BandWidthCells + 1.0) * H);
    const float Background = Grid.Background;
    std::atomic<int64_t> Evaluated{0};
    std::atomic<bool> bCancelled{false};
    ParallelFor("SolidifyFullBlocks", int32_t(Grid.Blocks.size()), 1, [&](int32_t BlockIndex) {
        if (bCancelled.load(std::memory_order_relaxed)) return;
        if (Progress && Progress->Cancelled())
        {
            bCancelled = true;
            return;
        }
        FSampleBlock& Block = Grid.Blocks[size_t(BlockIndex)];
        Block.Values.fill(Background);
        Block.ActiveMask.fill(0);
        int64_t Count = 0;
        for (int32_t Offset = 0; Offset < BlockVoxels; ++Offset)
        {
            const int32_t I = Block.Coord[0] * BlockSize + (Offset >> (2 * BlockLog2));
            const int32_t J = Block.Coord[1] * BlockSize + ((Offset >> BlockLog2) & (BlockSize - 1));
            const int32_t K = Block.Coord[2] * BlockSize + (Offset & (BlockSize - 1));
            if (InMargin(Grid, I, J, K))
            {
                // Outside, explicitly: the solid is closed at the grid box, and nothing floods past it.
                SetActive(Block, Offset);
                continue;
            }
            if (Block.Kind != EBlockKind::Full) continue;
            const double W = Winding.FastWindingNumber(Grid.VoxelCenter(I, J, K));
            ++Count;
            double Value;
            if (IsBandVoxel(Block, Offset))
            {
                const double Distance = Block.Distance[size_t(Offset)];
                Value = W > Settings.WindingThreshold ? -Distance : Distance;
                if (Settings.bThicken) Value = std::min(Value, Distance - Settings.Thickness);
            }
            else
            {
                // Away from the triangles only the side matters, plus a slope that places the surface
                // between samples where the field crosses the threshold (the caps over holes).
                Value = (Settings.WindingThreshold - W) * 2.0 * H;
            }
            Block.Values[size_t(Offset)] = float(std::clamp(Value, -double(Background), double(Background)));
            SetActive(Block, Offset);
        }
        Evaluated.fetch_add(Count, std::memory_order_relaxed);
    }, EParallelForFlags::Unbalanced);
    if (bCancelled) return -1;
    const int64_t BandEvaluations = SignBandVoxels(Winding, Settings, Grid, Progress);
    return BandEvaluations < 0 ? -1 : Evaluated.load() + BandEvaluations;
}
} // namespace UE::Geometry::Solidify
