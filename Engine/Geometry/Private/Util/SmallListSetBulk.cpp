// FSmallListSet's bulk fills: room for millions of empty lists at once (a mesh built in one step),
// without a block or node allocation per value, and InsertBulk on top of it. The layout matches
// one-by-one inserts: the first BlockSize values in the block in order, the rest chained newest first,
// as each insert puts itself at the head. A list's overflow nodes are laid out consecutively, in insert
// order, so that Slot finds any value of it without walking the chain.
//
// The lists are taken in chunks: one parallel pass counts each chunk's fresh blocks and overflow nodes,
// the pools grow once (on 2 MB pages, first touched by the pass that fills them), and a second parallel
// pass lays out each chunk from its running totals.

#include "Util/SmallListSet.h"

#include "DynamicMesh/BulkAppendParallel.h"
#include "Util/UnfilledArray.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>

namespace UE::Geometry
{
namespace
{
// Fewer lists than this are laid out serially: a small mesh's bulk build should not wake the worker pool.
constexpr size_t ParallelListThreshold = 32768;
constexpr size_t ListChunk = 16384;

/** What one chunk of lists adds to the pools. */
struct FChunkNeeds
{
    int64_t Blocks = 0;
    int64_t Nodes = 0;
};

/** Func(Begin, End) over consecutive chunks of NumLists lists, in parallel when there are many. */
template <typename FuncType> void ForListChunks(size_t NumLists, FuncType&& Func)
{
    const size_t NumChunks = (NumLists + ListChunk - 1) / ListChunk;
    const auto Body = [&](const tbb::blocked_range<size_t>& R) {
        for (size_t Chunk = R.begin(); Chunk != R.end(); ++Chunk) Func(Chunk, Chunk * ListChunk, std::min(NumLists, (Chunk + 1) * ListChunk));
    };
    if (NumLists >= ParallelListThreshold) tbb::parallel_for(tbb::blocked_range<size_t>(0, NumChunks, 1), Body);
    else Body(tbb::blocked_range<size_t>(0, NumChunks));
}

/** Grows a pool by Count unset slots, asking for 2 MB pages for the fresh part. */
template <typename PoolType> void GrowPool(PoolType& Pool, size_t Count)
{
    const size_t Old = Pool.size();
    if (Pool.capacity() < Old + Count) Pool.reserve(Old + Count);
    AdviseHugePages(Pool.data() + Old, Count * sizeof(Pool[0]));
    Pool.resize(Old + Count);
}
} // namespace

void FSmallListSet::AllocateEmptyLists(std::span<const int32_t> Counts)
{
    const size_t NumLists = std::min(size_t(Size()), Counts.size());
    const size_t NumChunks = (NumLists + ListChunk - 1) / ListChunk;
    // A list that held values and lost them all keeps its block, which is reused.
    const auto IsFresh = [&](size_t L) { return Counts[L] > 0 && Count(int32_t(L)) == 0; };

    // Where each chunk's fresh blocks and overflow nodes go: running totals over the chunks in order.
    std::vector<FChunkNeeds> Before(NumChunks + 1);
    ForListChunks(NumLists, [&](size_t Chunk, size_t Begin, size_t End) {
        FChunkNeeds Needs;
        for (size_t L = Begin; L < End; ++L)
        {
            if (!IsFresh(L)) continue;
            Needs.Blocks += ListHeads[L] < 0 ? 1 : 0;
            Needs.Nodes += std::max(Counts[L] - BlockSize, 0);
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
    const auto GrowBlocks = [&] { GrowPool(Blocks, size_t(Before[NumChunks].Blocks) * BlockStride); };
    const auto GrowLinked = [&] { GrowPool(Linked, size_t(Before[NumChunks].Nodes) * 2); };
    if (NumLists >= ParallelListThreshold) tbb::parallel_invoke(GrowBlocks, GrowLinked);
    else
    {
        GrowBlocks();
        GrowLinked();
    }

    ForListChunks(NumLists, [&](size_t Chunk, size_t Begin, size_t End) {
        size_t NextBlock = FirstBlock + size_t(Before[Chunk].Blocks) * BlockStride;
        size_t NextNode = FirstNode + size_t(Before[Chunk].Nodes);
        for (size_t L = Begin; L < End; ++L)
        {
            if (!IsFresh(L)) continue;
            const int32_t N = Counts[L];
            if (ListHeads[L] < 0)
            {
                ListHeads[L] = int32_t(NextBlock);
                NextBlock += BlockStride;
            }
            const size_t Block = size_t(ListHeads[L]);
            Blocks[Block] = N;
            // Overflow value K (in insert order) sits in the K-th new node; each links to the one before.
            int32_t Head = -1;
            for (int32_t K = 0; K + BlockSize < N; ++K)
            {
                const size_t Node = NextNode++ * 2;
                Linked[Node + 1] = Head;
                Head = int32_t(Node);
            }
            Blocks[Block + 1 + BlockSize] = Head;
        }
    });
}

void FSmallListSet::ReserveBlocks(int32_t NumLists)
{
    const size_t Wanted = Blocks.size() + size_t(std::max(NumLists, 0)) * BlockStride;
    if (Blocks.capacity() < Wanted) Blocks.reserve(Wanted);
    BulkAppend::PrefaultPages(Blocks.data() + Blocks.size(), (Wanted - Blocks.size()) * sizeof(int32_t));
}

void FSmallListSet::SortList(int32_t ListIndex)
{
    const int32_t Block = ListHeads[size_t(ListIndex)];
    if (Block < 0) return;
    const int32_t N = Blocks[size_t(Block)];
    int32_t* const InBlock = &Blocks[size_t(Block + 1)];
    if (N <= BlockSize)
    {
        // A vertex has a handful of edges: nearly always a few swaps in the block.
        for (int32_t I = 1; I < N; ++I)
        {
            const int32_t Value = InBlock[I];
            int32_t Hole = I;
            for (; Hole > 0 && Value < InBlock[Hole - 1]; --Hole) InBlock[Hole] = InBlock[Hole - 1];
            InBlock[Hole] = Value;
        }
        return;
    }
    // Longer lists are sorted aside, on the stack unless they are very long.
    constexpr int32_t StackValues = 64;
    int32_t OnStack[StackValues];
    std::vector<int32_t> OnHeap(N > StackValues ? size_t(N) : 0);
    int32_t* const Sorted = N > StackValues ? OnHeap.data() : OnStack;
    int32_t Gathered = 0;
    Enumerate(ListIndex, [&](int32_t Value) { Sorted[Gathered++] = Value; });
    std::sort(Sorted, Sorted + N);
    std::copy_n(Sorted, BlockSize, InBlock);
    // The chain runs newest first: from the largest value down.
    const int32_t* Largest = Sorted + N;
    for (int32_t Node = Blocks[size_t(Block + 1 + BlockSize)]; Node >= 0; Node = Linked[size_t(Node) + 1]) Linked[size_t(Node)] = *--Largest;
}

void FSmallListSet::InsertBulk(std::span<const int32_t> Offsets, std::span<const int32_t> Values)
{
    const size_t NumLists = std::min(size_t(Size()), Offsets.empty() ? size_t(0) : Offsets.size() - 1);
    const auto CountOf = [&](size_t L) { return Offsets[L + 1] - Offsets[L]; };
    // Empty lists are laid out at once and filled in parallel; the others keep a count of 0 here.
    std::vector<int32_t> FreshCounts(NumLists);
    ForListChunks(NumLists, [&](size_t, size_t Begin, size_t End) {
        for (size_t L = Begin; L < End; ++L) FreshCounts[L] = Count(int32_t(L)) == 0 ? std::max(CountOf(L), 0) : 0;
    });
    AllocateEmptyLists(FreshCounts);
    ForListChunks(NumLists, [&](size_t, size_t Begin, size_t End) {
        for (size_t L = Begin; L < End; ++L)
        {
            for (int32_t K = 0; K < FreshCounts[L]; ++K) Slot(int32_t(L), K) = Values[size_t(Offsets[L] + K)];
        }
    });
    // Lists that already held values (never in a fresh build) take theirs one by one, in list order.
    for (size_t L = 0; L < NumLists; ++L)
    {
        if (FreshCounts[L] > 0) continue;
        for (int32_t I = Offsets[L]; I < Offsets[L + 1]; ++I) Insert(int32_t(L), Values[size_t(I)]);
    }
}
} // namespace UE::Geometry
