// Band sides: union-find over the band voxels through uncrossed segments, then samples per part.
#include "SolidifyBandSigns.h"

#include "Async/ParallelFor.h"
#include "Spatial/FastWindingTree.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace UE::Geometry::Solidify
{
namespace
{
// Voxels sampled per part; more than one, so that one unlucky sample (a far field's error right at
// the threshold) is outvoted or sends the part to voxel-by-voxel evaluation.
constexpr int32_t SamplesPerPart = 5;

// Disjoint sets over the dense band voxel numbers. A link goes from a higher number to a lower
// one, so chains cannot loop and a set's root is its smallest number. Parent must start with each
// element as its own parent.
struct FUnionFind
{
    std::vector<int32_t> Parent;
    // Path halving: each step relinks X to its grandparent, which shortens later lookups. Since a
    // lookup writes to Parent, concurrent calls are not allowed.
    int32_t Find(int32_t X)
    {
        while (Parent[size_t(X)] != X)
        {
            Parent[size_t(X)] = Parent[size_t(Parent[size_t(X)])];
            X = Parent[size_t(X)];
        }
        return X;
    }
    void Union(int32_t X, int32_t Y)
    {
        X = Find(X);
        Y = Find(Y);
        // With 3, 5 and 7 separate, Union(7, 3) sets Parent[7] to 3, and Union(7, 5) then sets
        // Parent[5] to 3.
        if (X != Y) Parent[size_t(std::max(X, Y))] = std::min(X, Y);
    }
};

// Voxels of a Full block fail here even when their band bit is set, because those blocks get no
// numbers.
bool IsBandBlockVoxel(const FSampleGrid& Grid, int32_t BlockIndex, int32_t Offset)
{
    const FSampleBlock& Block = Grid.Blocks[size_t(BlockIndex)];
    return Block.Kind == EBlockKind::Band && TestBit(Block.BandMask, Offset);
}

// Band voxels of Band blocks are numbered densely, block by block, in offset order: a block's first
// number plus the voxel's rank among the block's band voxels.
struct FBandNumbering
{
    std::vector<int32_t> BlockFirst; // -1 for blocks that take no part
    int32_t Count = 0;

    explicit FBandNumbering(const FSampleGrid& Grid) : BlockFirst(Grid.Blocks.size(), -1)
    {
        for (size_t B = 0; B < Grid.Blocks.size(); ++B)
        {
            const FSampleBlock& Block = Grid.Blocks[B];
            if (Block.Kind != EBlockKind::Band) continue;
            BlockFirst[B] = Count;
            for (uint64_t Word : Block.BandMask) Count += std::popcount(Word);
        }
    }
    // Counts the band bits before Offset. The voxel's own bit must be set and its block must have
    // a number, otherwise the result belongs to another voxel or to none. For offset 70 it adds
    // all of word 0 and bits 0 to 5 of word 1.
    int32_t Id(const FSampleBlock& Block, int32_t BlockIndex, int32_t Offset) const
    {
        int32_t Rank = 0;
        for (int32_t W = 0; W < (Offset >> 6); ++W) Rank += std::popcount(Block.BandMask[size_t(W)]);
        Rank += std::popcount(Block.BandMask[size_t(Offset >> 6)] & ((uint64_t(1) << (Offset & 63)) - 1));
        return BlockFirst[size_t(BlockIndex)] + Rank;
    }
};

void JoinUncrossedNeighbours(const FSampleGrid& Grid, const FBandNumbering& Numbers, FUnionFind& Parts)
{
    for (int32_t BlockIndex = 0; BlockIndex < int32_t(Grid.Blocks.size()); ++BlockIndex)
    {
        const FSampleBlock& Block = Grid.Blocks[size_t(BlockIndex)];
        if (Block.Kind != EBlockKind::Band) continue;
        for (int32_t Offset = 0; Offset < BlockVoxels; ++Offset)
        {
            if (!TestBit(Block.BandMask, Offset)) continue;
            // An offset packs x in the highest bits, then y, then z in the lowest, with BlockLog2
            // bits for each of y and z.
            const int32_t Voxel[3] = {Block.Coord[0] * BlockSize + (Offset >> (2 * BlockLog2)),
                                      Block.Coord[1] * BlockSize + ((Offset >> BlockLog2) & (BlockSize - 1)),
                                      Block.Coord[2] * BlockSize + (Offset & (BlockSize - 1))};
            const int32_t Id = Numbers.Id(Block, BlockIndex, Offset);
            // Looking only in the positive directions is enough: the segment to a lower neighbour
            // is handled when that neighbour is visited, and its crossed bit is stored there.
            for (int32_t Axis = 0; Axis < 3; ++Axis)
            {
                if (TestBit(Block.Crossed[Axis], Offset)) continue;
                int32_t Next[3] = {Voxel[0], Voxel[1], Voxel[2]};
                ++Next[Axis];
                int32_t NextOffset = 0;
                const int32_t NextBlock = Grid.FindVoxel(Next[0], Next[1], Next[2], NextOffset);
                if (NextBlock < 0 || !IsBandBlockVoxel(Grid, NextBlock, NextOffset)) continue;
                Parts.Union(Id, Numbers.Id(Grid.Blocks[size_t(NextBlock)], NextBlock, NextOffset));
            }
        }
    }
}

// Id is the packed form, block index * BlockVoxels + offset, not the dense number that
// FBandNumbering::Id returns.
FVector3d VoxelPosition(const FSampleGrid& Grid, int32_t Id)
{
    const FSampleBlock& Block = Grid.Blocks[size_t(Id / BlockVoxels)];
    const int32_t Offset = Id % BlockVoxels;
    return Grid.VoxelCenter(Block.Coord[0] * BlockSize + (Offset >> (2 * BlockLog2)), Block.Coord[1] * BlockSize + ((Offset >> BlockLog2) & (BlockSize - 1)),
                            Block.Coord[2] * BlockSize + (Offset & (BlockSize - 1)));
}
} // namespace

// Expects the band bits, crossed bits, distances and block kinds to be final. The numbering is
// taken once at the start, so adding blocks or changing masks or kinds during the call would
// invalidate it.
int64_t SignBandVoxels(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress)
{
    const FBandNumbering Numbers(Grid);
    FUnionFind Parts;
    Parts.Parent.resize(size_t(Numbers.Count));
    for (int32_t Id = 0; Id < Numbers.Count; ++Id) Parts.Parent[size_t(Id)] = Id;
    // Members[Id]: the voxel as block index * BlockVoxels + offset, in numbering order.
    std::vector<int32_t> Members;
    Members.reserve(size_t(Numbers.Count));
    // This must skip the same blocks and walk offsets in the same order as FBandNumbering, because
    // Root below uses an index into Members as a union-find number.
    for (int32_t B = 0; B < int32_t(Grid.Blocks.size()); ++B)
    {
        if (Numbers.BlockFirst[size_t(B)] < 0) continue;
        for (int32_t Offset = 0; Offset < BlockVoxels; ++Offset)
            if (TestBit(Grid.Blocks[size_t(B)].BandMask, Offset)) Members.push_back(B * BlockVoxels + Offset);
    }
    JoinUncrossedNeighbours(Grid, Numbers, Parts);
    if (Progress && Progress->Cancelled()) return -1;

    // Group the members by part: a stable sort by root keeps each part's voxels in grid order, so the
    // samples taken at even strides are spread over the part.
    std::vector<int32_t> Root(Members.size());
    for (size_t I = 0; I < Members.size(); ++I) Root[I] = Parts.Find(int32_t(I));
    std::vector<size_t> Order(Members.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(), [&](size_t X, size_t Y) { return Root[X] < Root[Y]; });
    std::vector<size_t> PartStart;
    for (size_t I = 0; I < Order.size(); ++I)
        if (I == 0 || Root[Order[I]] != Root[Order[I - 1]]) PartStart.push_back(I);
    // The closing entry lets a part's end be read as the next part's start. Sorted roots 0, 0, 0,
    // 4, 4 give starts 0, 3, 5 and two parts; with no members there is one entry and no part.
    PartStart.push_back(Order.size());
    const int32_t PartCount = int32_t(PartStart.size()) - 1;

    // Bytes rather than vector<bool>, whose packed bits would make parallel parts write to shared
    // words. A member belongs to one part, so no element has two writers.
    std::vector<uint8_t> Inside(Members.size(), 0);
    std::atomic<int64_t> Evaluations{0};
    std::atomic<bool> bCancelled{false};
    const auto IsInside = [&](size_t Member) { return Winding.FastWindingNumber(VoxelPosition(Grid, Members[Member])) > Settings.WindingThreshold; };
    // Parts are handed out one at a time because their cost varies widely: a handful of
    // evaluations when the samples agree, the whole part when they don't.
    ParallelFor("SolidifyPartSides", PartCount, 1, [&](int32_t Part) {
        if (bCancelled.load(std::memory_order_relaxed)) return;
        if (Progress && Progress->Cancelled())
        {
            bCancelled = true;
            return;
        }
        const size_t Begin = PartStart[size_t(Part)], End = PartStart[size_t(Part) + 1], Count = End - Begin;
        const size_t Samples = std::min<size_t>(SamplesPerPart, Count);
        int32_t InsideVotes = 0;
        // Strides include both ends: 11 voxels are sampled at positions 0, 2, 5, 7 and 10. A
        // single-voxel part takes position 0, avoiding a division by zero.
        for (size_t S = 0; S < Samples; ++S) InsideVotes += IsInside(Order[Begin + (Samples > 1 ? S * (Count - 1) / (Samples - 1) : 0)]);
        int64_t Evaluated = int64_t(Samples);
        // Only a unanimous vote settles the whole part; a 4 to 1 split is evaluated in full.
        if (InsideVotes == 0 || InsideVotes == int32_t(Samples))
        {
            for (size_t I = Begin; I < End; ++I) Inside[Order[I]] = InsideVotes > 0;
        }
        else
        {
            for (size_t I = Begin; I < End; ++I) Inside[Order[I]] = IsInside(Order[I]);
            // The sampled voxels are evaluated again and counted twice, so a split part of 100
            // voxels adds 105.
            Evaluated += int64_t(Count);
        }
        Evaluations.fetch_add(Evaluated, std::memory_order_relaxed);
    }, EParallelForFlags::Unbalanced);
    // Leaving here keeps Values and ActiveMask untouched after a cancel, as they are written only
    // below.
    if (bCancelled) return -1;

    const float Background = Grid.Background;
    ParallelFor("SolidifyBandValues", int32_t(Members.size()), 4096, [&](int32_t I) {
        const int32_t Id = Members[size_t(I)];
        FSampleBlock& Block = Grid.Blocks[size_t(Id / BlockVoxels)];
        const int32_t Offset = Id % BlockVoxels;
        const double Distance = Block.Distance[size_t(Offset)];
        double Value = Inside[size_t(I)] ? -Distance : Distance;
        // Negative is inside, so the minimum unites the solid with a shell of Thickness around the
        // surface. An outside voxel at distance 0.5 with thickness 2 becomes -1.5, while an inside
        // voxel at distance 3 stays at -3.
        if (Settings.bThicken) Value = std::min(Value, Distance - Settings.Thickness);
        Block.Values[size_t(Offset)] = float(std::clamp(Value, -double(Background), double(Background)));
    });
    // Active bits per block, on one thread per block (the mask words are shared by 64 voxels).
    ParallelFor("SolidifyBandActive", int32_t(Grid.Blocks.size()), 16, [&](int32_t BlockIndex) {
        FSampleBlock& Block = Grid.Blocks[size_t(BlockIndex)];
        if (Block.Kind != EBlockKind::Band) return;
        // Merging with OR keeps voxels that were already active.
        for (size_t W = 0; W < Block.ActiveMask.size(); ++W) Block.ActiveMask[W] |= Block.BandMask[W];
    });
    return Evaluations.load();
}
} // namespace UE::Geometry::Solidify
