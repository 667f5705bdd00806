/*
 * Hands work to tbb arenas by priority and lets callers wait for a task to finish. A task handle
 * shares an FTaskState, whose flag is set by MarkCompleted and read by Wait and IsCompleted under
 * one mutex. Enqueue does not touch that state, so marking completion is left to its caller.
 */
#include "Tasks/Task.h"

#include "Logging/Log.h"

#include <tbb/task_arena.h>

namespace UE::Tasks
{
namespace Private
{
void FTaskState::MarkCompleted()
{
    {
        // Setting the flag under the lock keeps a waiter from missing the notification between its
        // test and its sleep.
        std::lock_guard Lock(Mutex);
        bCompleted = true;
    }
    Done.notify_all();
}

void LogTaskFailure(const char* DebugName, const std::exception_ptr& Error)
{
    const char* Name = DebugName && *DebugName ? DebugName : "unnamed";
    try
    {
        // Rethrowing is how the type behind an exception_ptr is recovered; Error must not be null.
        std::rethrow_exception(Error);
    }
    catch (const std::exception& Exception)
    {
        UE_LOG(LogTemp, Error, "Task '%s' failed: %s", Name, Exception.what());
    }
    catch (...)
    {
        UE_LOG(LogTemp, Error, "Task '%s' failed with an unknown exception", Name);
    }
}

void FTaskState::Wait()
{
    std::unique_lock Lock(Mutex);
    // The predicate covers spurious wakeups and a task that finished before the wait began.
    Done.wait(Lock, [this] { return bCompleted; });
}

void Enqueue(TUniqueFunction<void()> Work, ETaskPriority Priority)
{
    // Both background priorities share the low arena.
    const tbb::task_arena::priority ArenaPriority =
        Priority == ETaskPriority::High                 ? tbb::task_arena::priority::high
        : Priority == ETaskPriority::BackgroundNormal ||
                Priority == ETaskPriority::BackgroundLow ? tbb::task_arena::priority::low
                                                         : tbb::task_arena::priority::normal;
    // One arena per priority, made on first use and kept for the process.
    static tbb::task_arena* Arenas[3] = {nullptr, nullptr, nullptr};
    static std::once_flag Once;
    // Concurrent first callers block here until all three arenas exist.
    std::call_once(Once, [] {
        Arenas[0] = new tbb::task_arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::high);
        Arenas[1] = new tbb::task_arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::normal);
        Arenas[2] = new tbb::task_arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::low);
    });
    tbb::task_arena* Arena = ArenaPriority == tbb::task_arena::priority::high  ? Arenas[0]
                             : ArenaPriority == tbb::task_arena::priority::low ? Arenas[2]
                                                                               : Arenas[1];
    // tbb wants a copyable functor; share the move-only work.
    auto Shared = std::make_shared<TUniqueFunction<void()>>(std::move(Work));
    Arena->enqueue([Shared] { (*Shared)(); });
}
}

bool FTask::IsCompleted() const
{
    if (!State)
    {
        // A handle without a state has nothing to wait for and counts as completed.
        return true;
    }
    std::lock_guard Lock(State->Mutex);
    return State->bCompleted;
}

void FTask::Wait() const
{
    if (State)
    {
        // This copy keeps the state alive while the thread sleeps, even if the handle goes away.
        const std::shared_ptr<Private::FTaskState> Keep = State;
        Keep->Wait();
    }
}
}
