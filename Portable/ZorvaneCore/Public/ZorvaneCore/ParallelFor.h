#pragma once

#include "ZorvaneCore/FunctionRef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace ZV
{

// One 64-bit word: byte 0 non-zero runs on the calling thread only, byte 1 non-zero marks items of
// uneven cost, the upper 32 bits hold the signed backend id (-1 selects the default id 0).
// A default-constructed value is the word the library always passes: no flags, backend id -1.
struct ParallelForOptions
{
    std::uint64_t Word = 0xFFFFFFFF00000000ull;

    static constexpr ParallelForOptions Make(bool singleThreaded, bool unbalanced, std::int32_t backendId)
    {
        ParallelForOptions options;
        options.Word = (std::uint64_t(std::uint32_t(backendId)) << 32) | (unbalanced ? 0x100u : 0u) | (singleThreaded ? 1u : 0u);
        return options;
    }
    constexpr bool IsSingleThreaded() const { return (Word & 0xFFu) != 0; }
    constexpr bool IsUnbalanced() const { return (Word & 0xFF00u) != 0; }
    constexpr std::int32_t BackendId() const { return std::int32_t(std::uint32_t(Word >> 32)); }
};

// State of a background task, shared by its backend and every handle to it.
class IParallelTaskState
{
public:
    virtual ~IParallelTaskState() = default;
};
using ParallelTaskHandle = std::shared_ptr<IParallelTaskState>;

using ParallelForBody = FunctionRef<void(std::int32_t)>;

// Runs the library's loops. Hosts install one in the registry below; the library starts no threads.
class IParallelForBackend
{
public:
    virtual ~IParallelForBackend() = default;
    // Calls body(i) once for every i in [0, count) and returns when all calls have finished.
    // Calls may run concurrently on any thread.
    virtual void ParallelFor(std::int32_t count, const ParallelForBody& body, ParallelForOptions options) = 0;
    // Starts `work` as a named background task; the handle shares ownership of the task's state.
    virtual ParallelTaskHandle LaunchTask(std::string_view name, std::function<void()>&& work) = 0;
    // Blocks until the task of `handle` has finished; an empty handle returns at once.
    virtual void WaitForTask(const ParallelTaskHandle& handle) = 0;
};

// Installs `backend` under `id`, replacing (and destroying) a backend already registered there.
// Returns false and changes nothing for a null backend. Not synchronised: register before loops run.
bool RegisterParallelForBackend(std::unique_ptr<IParallelForBackend> backend, std::int32_t id);

// Calls fn with the backend registered under `id` (-1 means 0) and returns true; returns false
// without calling fn when no backend has that id.
bool RunWithParallelBackend(FunctionRef<void(IParallelForBackend*)> fn, std::int32_t id = -1);

// Runs body(i) for i in [0, count) on the backend of options.BackendId(). Returns false, running
// nothing, when no such backend is registered (a usage error: there is no serial fallback).
bool ParallelFor(std::int32_t count, ParallelForBody body, ParallelForOptions options = {});

} // namespace ZV
