#pragma once

// AsyncTask: runs work on a named thread. The game thread's work waits in a queue that the
// application drains once per frame (FGameThreadTasks::ProcessPending); every other target runs
// the work on oneTBB's workers.

#include "CoreTypes.h"
#include "Templates/Function.h"

namespace ENamedThreads
{
enum Type : uint8
{
    GameThread,
    GameThread_Local,
    AnyThread,
    AnyNormalThreadNormalTask,
    AnyHiPriThreadNormalTask,
    AnyHiPriThreadHiPriTask,
    AnyBackgroundThreadNormalTask,
    AnyBackgroundHiPriTask,
};
}

/** Queues the work for the target; safe from any thread. */
void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);

/** The queue of work for the game thread. */
struct FGameThreadTasks
{
    /** Appends work; safe from any thread. */
    static void Enqueue(TUniqueFunction<void()> Function);
    /** Runs, in queue order, the work queued before the call; work queued meanwhile waits for the next
        call. Game thread only. Returns how many ran. */
    static int32 ProcessPending();
    static int32 NumPending();
};
