#pragma once

// Scratch arrays for passes over millions of elements. A vector zeroes every element on allocation:
// a serial pass over hundreds of megabytes that the parallel pass writing them next makes useless.
// These arrays are left unfilled, so each page is first touched by the pass that writes it; callers
// write every entry they later read. Large ones start on a 2 MB boundary and ask for 2 MB pages,
// since faulting fresh memory in 4 KB at a time costs more than filling it.
// Returning a block of that size to the system takes milliseconds too: ReleaseInBackground hands it
// to a worker instead of the thread that waits for the result.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <tbb/task_arena.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace UE::Geometry
{
inline constexpr size_t HugePageBytes = size_t(2) << 20;

/** Asks for huge pages over the whole 2 MB pages of [Begin, Begin + Bytes): a large array then takes
    one page fault per 2 MB instead of one per 4 KB. Advice only; the contents are untouched. */
inline void AdviseHugePages(void* Begin, size_t Bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t First = (reinterpret_cast<uintptr_t>(Begin) + HugePageBytes - 1) & ~uintptr_t(HugePageBytes - 1);
    const uintptr_t Last = (reinterpret_cast<uintptr_t>(Begin) + Bytes) & ~uintptr_t(HugePageBytes - 1);
    if (Begin && Last > First)
        ::madvise(reinterpret_cast<void*>(First), Last - First, MADV_HUGEPAGE);
#else
    (void)Begin;
    (void)Bytes;
#endif
}

struct FUnfilledArrayFree
{
    void operator()(void* Memory) const { std::free(Memory); }
};

template <typename T> using TUnfilledArray = std::unique_ptr<T[], FUnfilledArrayFree>;

/** Count values of a trivially copyable type, not filled (std::bad_alloc when there is no room). */
template <typename T> TUnfilledArray<T> MakeUnfilledArray(size_t Count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (Count > SIZE_MAX / sizeof(T) - HugePageBytes)
        throw std::bad_alloc();
    const size_t Bytes = std::max<size_t>(Count * sizeof(T), 1);
    // Large arrays start on a huge page, so that all of them can be backed by huge pages.
    const bool bLarge = Bytes >= 2 * HugePageBytes;
    void* const Memory = bLarge ? std::aligned_alloc(HugePageBytes, (Bytes + HugePageBytes - 1) & ~(HugePageBytes - 1)) : std::malloc(Bytes);
    if (!Memory)
        throw std::bad_alloc();
    if (bLarge)
        AdviseHugePages(Memory, Bytes);
    return TUnfilledArray<T>(static_cast<T*>(Memory));
}

/** Destroys Value (an array, a vector, a mesh) on a worker thread; Value is left empty at once. */
template <typename T> void ReleaseInBackground(T& Value)
{
    auto Owned = std::make_unique<T>(std::move(Value));
    Value = T();
    T* Block = Owned.get();
    tbb::this_task_arena::enqueue([Block] { delete Block; });
    Owned.release(); // the task owns it now
}
} // namespace UE::Geometry
