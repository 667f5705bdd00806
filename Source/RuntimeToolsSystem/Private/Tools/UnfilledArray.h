#pragma once

// Scratch arrays for the import's passes over millions of corners and vertices: the engine's unfilled
// arrays (Util/UnfilledArray.h), never zeroed, each page first touched by the pass that writes it.
// Returning a block of that size to the system takes milliseconds too: ReleaseInBackground hands it
// to a worker instead of the thread that waits for the import.

#include "Util/UnfilledArray.h"

#include <tbb/task_arena.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>


namespace ZVMeshImportUtils
{
using UE::Geometry::AdviseHugePages;
using UE::Geometry::MakeUnfilledArray;
using UE::Geometry::TUnfilledArray;

/** Destroys Value (an array, a vector, a mesh) on a worker thread; Value is left empty at once. */
template <typename T> void ReleaseInBackground(T& Value)
{
    auto Owned = std::make_unique<T>(std::move(Value));
    Value = T();
    T* Block = Owned.get();
    tbb::this_task_arena::enqueue([Block] { delete Block; });
    Owned.release(); // the task owns it now
}
} // namespace ZVMeshImportUtils
