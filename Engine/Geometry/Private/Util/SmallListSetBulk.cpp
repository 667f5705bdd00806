// FSmallListSet::InsertBulk: filling millions of empty lists at once (a mesh built in one step), without
// a block or node allocation per value. The layout matches one-by-one inserts: the first BlockSize
// values in the block in order, the rest chained newest first, as each insert puts itself at the head.
//
// The lists are taken in chunks: one parallel pass counts each chunk's fresh blocks and overflow nodes,
// the pools grow once, and a second parallel pass fills each chunk from its running totals. Nothing
// walks all the lists serially; only lists that already held values take theirs one by one.

#include "Util/SmallListSet.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>

namespace UE::Geometry
{
namespace
{
// Fewer lists than this fill serially: a small mesh's bulk build should not wake the worker pool.
constexpr size_t ParallelListThreshold = 32768;
constexpr size_t ListChunk = 16384;

/** What one chunk of lists adds to the pools, and whether it holds lists that already had values. */
struct FChunkNeeds
{
    int64_t Blocks = 0;
    int64_t Nodes = 0;
    bool bHasOldLists = false;
};
} // namespace

void FSmallListSet::InsertBulk(std::span<const int32_t> Offsets, std::span<const int32_t> Values)
{
    const size_t NumLists = std::min(size_t(Size()), Offsets.empty() ? size_t(0) : Offsets.size() - 1);
    const auto CountOf = [&](size_t L) { return Offsets[L + 1] - Offsets[L]; };
    const size_t NumChunks = (NumLists + ListChunk - 1) / ListChunk;
    const bool bParallel = NumLists >= ParallelListThreshold;
    const auto ForChunks = [&](auto&& Func) {
        const auto Body = [&](const tbb::blocked_range<size_t>& R) {
            for (size_t Chunk = R.begin(); Chunk != R.end(); ++Chunk) Func(Chunk, Chunk * ListChunk, std::min(NumLists, (Chunk + 1) * ListChunk));
        };
        if (bParallel) tbb::parallel_for(tbb::blocked_range<size_t>(0, NumChunks, 1), Body);
        else Body(tbb::blocked_range<size_t>(0, NumChunks));
    };

    // Where each chunk's fresh blocks and overflow nodes go: running totals over the chunks in order.
    std::vector<FChunkNeeds> Before(NumChunks + 1);
    ForChunks([&](size_t Chunk, size_t Begin, size_t End) {
        FChunkNeeds Needs;
        for (size_t L = Begin; L < End; ++L)
        {
            const int32_t N = CountOf(L);
            if (N <= 0) continue;
            if (ListHeads[L] >= 0) Needs.bHasOldLists = true;
            else
            {
                ++Needs.Blocks;
                Needs.Nodes += std::max(N - BlockSize, 0);
            }
        }
        Before[Chunk + 1] = Needs;
    });
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk)
    {
        Before[Chunk + 1].Blocks += Before[Chunk].Blocks;
        Before[Chunk + 1].Nodes += Before[Chunk].Nodes;
    }
    const size_t FirstBlock = Blocks.size();
    const size_t FirstNode = Linked.size() / 2;
    // Both pools grow at once; their new slots are not filled (they are written below).
    const auto GrowBlocks = [&] { Blocks.resize(FirstBlock + size_t(Before[NumChunks].Blocks) * BlockStride); };
    const auto GrowLinked = [&] { Linked.resize(Linked.size() + size_t(Before[NumChunks].Nodes) * 2); };
    if (bParallel) tbb::parallel_invoke(GrowBlocks, GrowLinked);
    else
    {
        GrowBlocks();
        GrowLinked();
    }

    ForChunks([&](size_t Chunk, size_t Begin, size_t End) {
        size_t NextBlock = FirstBlock + size_t(Before[Chunk].Blocks) * BlockStride;
        size_t NextNode = FirstNode + size_t(Before[Chunk].Nodes);
        for (size_t L = Begin; L < End; ++L)
        {
            const int32_t N = CountOf(L);
            if (N <= 0 || ListHeads[L] >= 0) continue;
            const int32_t* From = &Values[size_t(Offsets[L])];
            const size_t Block = NextBlock;
            NextBlock += BlockStride;
            ListHeads[L] = int32_t(Block);
            Blocks[Block] = N;
            for (int32_t I = 0; I < std::min(N, BlockSize); ++I) Blocks[Block + 1 + size_t(I)] = From[I];
            // Overflow value K (in insert order) sits in the K-th new node; each links to the one before.
            int32_t Head = -1;
            for (int32_t K = 0; K + BlockSize < N; ++K)
            {
                const size_t Node = NextNode++ * 2;
                Linked[Node] = From[BlockSize + K];
                Linked[Node + 1] = Head;
                Head = int32_t(Node);
            }
            Blocks[Block + 1 + BlockSize] = Head;
        }
    });

    // Lists that already held values (never in a fresh build) take theirs one by one, in list order.
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk)
    {
        if (!Before[Chunk + 1].bHasOldLists) continue;
        for (size_t L = Chunk * ListChunk, End = std::min(NumLists, (Chunk + 1) * ListChunk); L < End; ++L)
        {
            // The blocks filled above are the ones at or past FirstBlock.
            if (CountOf(L) <= 0 || ListHeads[L] >= int32_t(FirstBlock)) continue;
            for (int32_t I = Offsets[L]; I < Offsets[L + 1]; ++I) Insert(int32_t(L), Values[size_t(I)]);
        }
    }
}
} // namespace UE::Geometry
