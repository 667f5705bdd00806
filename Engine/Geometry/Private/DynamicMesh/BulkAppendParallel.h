// The parallel building blocks of the dynamic mesh's bulk triangle append: loops over chunks on the
// worker pool, side work on tasks, running totals in parallel, scratch arrays that are not filled on
// allocation, and vectors grown with their fresh pages faulted in by all workers rather than one page
// at a time by the thread that fills them. A bulk append is large by construction (small lists are
// appended one by one), so nothing here has a serial mode beyond a single chunk.
#pragma once

#include "Util/UnfilledArray.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace UE::Geometry::BulkAppend
{
inline constexpr size_t GrainSize = 16384;

/** Work that runs beside the main passes, as tasks waited for by Wait. */
class FSideWork
{
public:
    template <typename FuncType> void Run(FuncType&& Func) { Group.run(std::forward<FuncType>(Func)); }
    void Wait() { Group.wait(); }

private:
    tbb::task_group Group;
};

/** Func(Begin, End) over consecutive chunks of [0, Count), of Grain indices each. */
template <typename FuncType> void ParallelChunks(size_t Count, FuncType&& Func, size_t Grain = GrainSize)
{
    if (Count <= Grain)
    {
        if (Count > 0) Func(size_t(0), Count);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, Grain), [&](const tbb::blocked_range<size_t>& R) { Func(R.begin(), R.end()); });
}

/** Func(I) for every I in [0, Count). */
template <typename FuncType> void ParallelRange(size_t Count, FuncType&& Func, size_t Grain = GrainSize)
{
    ParallelChunks(
        Count,
        [&](size_t Begin, size_t End) {
            for (size_t I = Begin; I != End; ++I) Func(I);
        },
        Grain);
}

using UE::Geometry::AdviseHugePages;
/** An array of trivial values that is not filled on allocation. */
template <typename T> using TScratch = TUnfilledArray<T>;
template <typename T> TScratch<T> MakeScratch(size_t Count) { return MakeUnfilledArray<T>(Count); }
template <typename T> TScratch<T> MakeZeroedScratch(size_t Count)
{
    TScratch<T> Out = MakeScratch<T>(Count);
    ParallelChunks(Count, [&](size_t Begin, size_t End) { std::fill(Out.get() + Begin, Out.get() + End, T(0)); });
    return Out;
}

/** Ignores what ExclusiveScan visits. */
struct FIgnoreScanned
{
    template <typename T> void operator()(size_t, T) const {}
};

/** Replaces Values[0 .. Count) by their running totals before each index, calling Visit(I, total before I)
    as each is written (in parallel chunks); returns the total. */
template <typename T, typename VisitType = FIgnoreScanned> T ExclusiveScan(T* Values, size_t Count, VisitType&& Visit = {})
{
    const size_t NumChunks = (Count + GrainSize - 1) / GrainSize;
    std::vector<T> ChunkTotal(NumChunks + 1, T(0));
    ParallelRange(NumChunks, [&](size_t Chunk) {
        T Sum = T(0);
        for (size_t I = Chunk * GrainSize, End = std::min(Count, I + GrainSize); I < End; ++I) Sum += Values[I];
        ChunkTotal[Chunk + 1] = Sum;
    }, 1);
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk) ChunkTotal[Chunk + 1] += ChunkTotal[Chunk];
    ParallelRange(NumChunks, [&](size_t Chunk) {
        T Sum = ChunkTotal[Chunk];
        for (size_t I = Chunk * GrainSize, End = std::min(Count, I + GrainSize); I < End; ++I)
        {
            Visit(I, Sum);
            Sum += std::exchange(Values[I], Sum);
        }
    }, 1);
    return ChunkTotal[NumChunks];
}

/** Faults in the whole pages of [Begin, Begin + Bytes) on all workers. The contents are untouched: this
    only moves the kernel's page zeroing off the single thread that is about to fill the memory. */
inline void PrefaultPages(void* Begin, size_t Bytes)
{
    constexpr uintptr_t PageSize = 4096, Step = uintptr_t(1) << 20;
    // Below a few megabytes the faults cost less than handing them to the workers.
    constexpr uintptr_t MinBytes = uintptr_t(4) << 20;
    const uintptr_t First = (reinterpret_cast<uintptr_t>(Begin) + PageSize - 1) & ~(PageSize - 1);
    const uintptr_t Last = (reinterpret_cast<uintptr_t>(Begin) + Bytes) & ~(PageSize - 1);
    if (Last < First + MinBytes) return;
    AdviseHugePages(Begin, Bytes);
#ifdef MADV_POPULATE_WRITE
    tbb::parallel_for(size_t(0), size_t((Last - First + Step - 1) / Step), [&](size_t I) {
        const uintptr_t From = First + I * Step;
        // A kernel without MADV_POPULATE_WRITE refuses it: the pages then fault on first write, as before.
        madvise(reinterpret_cast<void*>(From), std::min(Last, From + Step) - From, MADV_POPULATE_WRITE);
    });
#endif
}

/** Resizes a vector to Count, new entries Value, its new storage faulted in by all workers first. */
template <typename T, typename AllocatorType> void ResizeFaulted(std::vector<T, AllocatorType>& Vector, size_t Count, const T& Value)
{
    if (Count <= Vector.size())
    {
        Vector.resize(Count);
        return;
    }
    if (Vector.capacity() < Count) Vector.reserve(Count);
    PrefaultPages(Vector.data() + Vector.size(), (Count - Vector.size()) * sizeof(T));
    Vector.resize(Count, Value);
}

/** Resizes an empty-or-not vector to Count, its new storage faulted in by all workers first. */
template <typename T, typename AllocatorType> void ResizeFaulted(std::vector<T, AllocatorType>& Vector, size_t Count)
{
    if (Count <= Vector.size())
    {
        Vector.resize(Count);
        return;
    }
    if (Vector.capacity() < Count) Vector.reserve(Count);
    // The new elements' storage is already allocated: only its pages are faulted, nothing is read or written.
    PrefaultPages(Vector.data() + Vector.size(), (Count - Vector.size()) * sizeof(T));
    Vector.resize(Count);
}
} // namespace UE::Geometry::BulkAppend
