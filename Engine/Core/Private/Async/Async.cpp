/*
 * Hands callables to the game thread or to the task system. Game-thread work is appended under a
 * mutex to one process-wide queue and waits there until ProcessPending is called, which runs it on
 * the calling thread. Other work goes straight to UE::Tasks, with a priority chosen from the
 * thread type.
 */
#include "Async/Async.h"

#include "Tasks/Task.h"

#include <mutex>
#include <vector>

namespace
{
struct FGameThreadQueue
{
    std::mutex Mutex;
    std::vector<TUniqueFunction<void()>> Pending;

    static FGameThreadQueue& Get()
    {
        static FGameThreadQueue Queue;
        return Queue;
    }
};
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
    if (!Function)
    {
        return;
    }
    switch (Thread)
    {
    case ENamedThreads::GameThread:
    case ENamedThreads::GameThread_Local:
        FGameThreadTasks::Enqueue(std::move(Function));
        break;
    case ENamedThreads::AnyBackgroundThreadNormalTask:
        UE::Tasks::Private::Enqueue(std::move(Function), UE::Tasks::ETaskPriority::BackgroundNormal);
        break;
    case ENamedThreads::AnyHiPriThreadHiPriTask:
        UE::Tasks::Private::Enqueue(std::move(Function), UE::Tasks::ETaskPriority::High);
        break;
    default:
        UE::Tasks::Private::Enqueue(std::move(Function), UE::Tasks::ETaskPriority::Normal);
        break;
    }
}

void FGameThreadTasks::Enqueue(TUniqueFunction<void()> Function)
{
    FGameThreadQueue& Queue = FGameThreadQueue::Get();
    std::lock_guard Lock(Queue.Mutex);
    Queue.Pending.push_back(std::move(Function));
}

int32 FGameThreadTasks::ProcessPending()
{
    std::vector<TUniqueFunction<void()>> Batch;
    {
        FGameThreadQueue& Queue = FGameThreadQueue::Get();
        std::lock_guard Lock(Queue.Mutex);
        // Swapping empties the queue under the lock, and the work then runs outside it. A callable
        // can therefore enqueue more work without deadlocking on this non-recursive mutex; what it
        // adds waits for the next call.
        Batch.swap(Queue.Pending);
    }
    for (TUniqueFunction<void()>& Work : Batch)
    {
        Work();
    }
    return static_cast<int32>(Batch.size());
}

int32 FGameThreadTasks::NumPending()
{
    FGameThreadQueue& Queue = FGameThreadQueue::Get();
    std::lock_guard Lock(Queue.Mutex);
    return static_cast<int32>(Queue.Pending.size());
}
