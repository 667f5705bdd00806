/*
 * Keeps parallel-for backends in a registry keyed by id and hands loops to the chosen one, running
 * nothing and returning false when that id has no backend.
 */
#include "ZorvaneCore/ParallelFor.h"

#include <vector>

namespace ZV
{
namespace
{
struct BackendEntry
{
    std::int32_t Id;
    std::unique_ptr<IParallelForBackend> Backend;
};

// Destroyed at process exit, which destroys every registered backend.
std::vector<BackendEntry>& Registry()
{
    static std::vector<BackendEntry> entries;
    return entries;
}

IParallelForBackend* FindBackend(std::int32_t id)
{
    // An id of -1 is looked up as id 0; RunWithParallelBackend and ParallelFor both get this rule
    // from here.
    const std::int32_t wanted = id == -1 ? 0 : id;
    for (BackendEntry& entry : Registry())
    {
        if (entry.Id == wanted)
            return entry.Backend.get();
    }
    return nullptr;
}
} // namespace

bool RegisterParallelForBackend(std::unique_ptr<IParallelForBackend> backend, std::int32_t id)
{
    // Keeps null out of the registry, so a null from FindBackend means only that the id was not
    // found.
    if (!backend)
        return false;
    for (BackendEntry& entry : Registry())
    {
        if (entry.Id == id)
        {
            // Replacing an entry destroys the backend held before, so pointers to it must no
            // longer be in use.
            entry.Backend = std::move(backend);
            return true;
        }
    }
    Registry().push_back(BackendEntry{id, std::move(backend)});
    return true;
}

bool RunWithParallelBackend(FunctionRef<void(IParallelForBackend*)> fn, std::int32_t id)
{
    IParallelForBackend* backend = FindBackend(id);
    if (backend == nullptr)
        return false;
    fn(backend);
    return true;
}

bool ParallelFor(std::int32_t count, ParallelForBody body, ParallelForOptions options)
{
    IParallelForBackend* backend = FindBackend(options.BackendId());
    if (backend == nullptr)
        return false;
    backend->ParallelFor(count, body, options);
    return true;
}

} // namespace ZV
