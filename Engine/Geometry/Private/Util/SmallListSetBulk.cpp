// FSmallListSet::InsertBulk: filling millions of empty lists at once (a mesh built in one step), without
// a block or node allocation per value. The layout matches one-by-one inserts: the first BlockSize
// values in the block in order, the rest chained newest first, as each insert puts itself at the head.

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
} // namespace

void FSmallListSet::InsertBulk(std::span<const int32_t> Offsets, std::span<const int32_t> Values)
{
    const size_t NumLists = std::min(size_t(Size()), Offsets.empty() ? size_t(0) : Offsets.size() - 1);
    const auto CountOf = [&](size_t L) { return Offsets[L + 1] - Offsets[L]; };
    // Where each fresh list's block and overflow nodes go: running totals over the lists in order.
    std::vector<int64_t> BlockBase(NumLists + 1, 0), NodeBase(NumLists + 1, 0);
    for (size_t L = 0; L < NumLists; ++L)
    {
        const bool bFresh = ListHeads[L] < 0 && CountOf(L) > 0;
        BlockBase[L + 1] = BlockBase[L] + (bFresh ? 1 : 0);
        NodeBase[L + 1] = NodeBase[L] + (bFresh ? std::max(CountOf(L) - BlockSize, 0) : 0);
    }
    const size_t FirstBlock = Blocks.size();
    const size_t FirstNode = Linked.size() / 2;
    const bool bParallel = NumLists >= ParallelListThreshold;
    // Both pools grow at once: each resize is a serial fill.
    const auto GrowBlocks = [&] { Blocks.resize(FirstBlock + size_t(BlockBase[NumLists]) * BlockStride); };
    const auto GrowLinked = [&] { Linked.resize(Linked.size() + size_t(NodeBase[NumLists]) * 2); };
    if (bParallel) tbb::parallel_invoke(GrowBlocks, GrowLinked);
    else
    {
        GrowBlocks();
        GrowLinked();
    }
    const auto FillLists = [&](const tbb::blocked_range<size_t>& R) {
        for (size_t L = R.begin(); L != R.end(); ++L)
        {
            if (BlockBase[L + 1] == BlockBase[L]) continue;
            const int32_t N = CountOf(L);
            const int32_t* From = &Values[size_t(Offsets[L])];
            const size_t Block = FirstBlock + size_t(BlockBase[L]) * BlockStride;
            ListHeads[L] = int32_t(Block);
            Blocks[Block] = N;
            for (int32_t I = 0; I < std::min(N, BlockSize); ++I) Blocks[Block + 1 + size_t(I)] = From[I];
            // Overflow value K (in insert order) sits in node K; node K links to node K - 1.
            int32_t Head = -1;
            for (int32_t K = 0; K + BlockSize < N; ++K)
            {
                const size_t Node = (FirstNode + size_t(NodeBase[L]) + size_t(K)) * 2;
                Linked[Node] = From[BlockSize + K];
                Linked[Node + 1] = Head;
                Head = int32_t(Node);
            }
            Blocks[Block + 1 + BlockSize] = Head;
        }
    };
    if (bParallel) tbb::parallel_for(tbb::blocked_range<size_t>(0, NumLists, 16384), FillLists);
    else FillLists(tbb::blocked_range<size_t>(0, NumLists));
    for (size_t L = 0; L < NumLists; ++L)
    {
        if (BlockBase[L + 1] != BlockBase[L]) continue;
        for (int32_t I = Offsets[L]; I < Offsets[L + 1]; ++I) Insert(int32_t(L), Values[size_t(I)]);
    }
}
} // namespace UE::Geometry
