// SortByVertexBuckets: sorts distinct 64-bit words whose high bits name a mesh vertex, as the region
// passes of the dynamic mesh pack their keys (a vertex, then what orders its entries). A region of a
// large mesh gives each vertex a handful of words, so a counting pass over the vertex ids puts every
// word in its vertex's bucket and only the buckets are sorted: a few parallel passes where a comparison
// sort of the whole array is the slowest step of the region's insertion. The result is exactly the
// ascending order.
#pragma once

#include "BulkAppendParallel.h"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace UE::Geometry::BulkAppend
{
/** Below this many words the comparison sort is as fast as the buckets' passes. */
inline constexpr size_t BucketSortBelow = 4096;

/** Sorts Words[0 .. Count) ascending; every word is distinct and Word >> VertexShift < NumVertices. */
inline void SortByVertexBuckets(uint64_t* Words, size_t Count, int VertexShift, int32_t NumVertices)
{
    // A counting pass over a vertex range far larger than the words costs more than it saves.
    if (Count < BucketSortBelow || size_t(NumVertices) > Count * 8)
    {
        tbb::parallel_sort(Words, Words + Count);
        return;
    }
    const auto VertexOf = [VertexShift](uint64_t Word) { return size_t(Word >> VertexShift); };
    // Counts, then each bucket's start, then (after the scatter) each bucket's end.
    TScratch<uint32_t> Cursor = MakeZeroedScratch<uint32_t>(size_t(NumVertices));
    ParallelRange(Count, [&](size_t I) { std::atomic_ref<uint32_t>(Cursor[VertexOf(Words[I])]).fetch_add(1, std::memory_order_relaxed); });
    ExclusiveScan(Cursor.get(), size_t(NumVertices));
    TScratch<uint64_t> Bucketed = MakeScratch<uint64_t>(Count);
    ParallelRange(Count, [&](size_t I) {
        const uint32_t At = std::atomic_ref<uint32_t>(Cursor[VertexOf(Words[I])]).fetch_add(1, std::memory_order_relaxed);
        Bucketed[At] = Words[I];
    });
    // Each bucket goes back into Words sorted, by the chunk its first word falls in; Bucketed is only read.
    ParallelChunks(Count, [&](size_t Begin, size_t End) {
        size_t First = Begin;
        while (First > 0 && First < End && VertexOf(Bucketed[First - 1]) == VertexOf(Bucketed[First])) ++First;
        while (First < End)
        {
            size_t Last = First + 1;
            while (Last < Count && VertexOf(Bucketed[Last]) == VertexOf(Bucketed[First])) ++Last;
            std::copy(Bucketed.get() + First, Bucketed.get() + Last, Words + First);
            std::sort(Words + First, Words + Last);
            First = Last;
        }
    });
}
} // namespace UE::Geometry::BulkAppend
