#pragma once

// Scratch arrays for the import's passes over millions of corners and vertices. A vector, or new T[]
// of a vector type, zeroes every element on allocation: a serial pass over hundreds of megabytes that
// the parallel pass writing them next makes useless. These arrays are left unfilled, so that each
// page is first touched by the pass that writes it; callers write every entry they later read.

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace ZVMeshImportUtils
{
struct FFreeDeleter
{
    void operator()(void* Block) const { std::free(Block); }
};

template <typename T> using TUnfilledArray = std::unique_ptr<T[], FFreeDeleter>;

/** Count values of a trivially copyable type, not filled. */
template <typename T> TUnfilledArray<T> MakeUnfilledArray(size_t Count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    void* Block = std::malloc(Count == 0 ? 1 : Count * sizeof(T));
    if (!Block) throw std::bad_alloc();
    return TUnfilledArray<T>(static_cast<T*>(Block));
}
} // namespace ZVMeshImportUtils
