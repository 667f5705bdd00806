/*
 * Queues rendering work and runs it on whichever thread calls ExecuteRenderCommands, in the order
 * it was queued. Mutex guards the queue, while RunMutex lets one thread at a time run commands on
 * the shared command list. A per-thread depth makes IsInRenderingThread true only inside such a
 * run.
 */
#include "Rendering/RenderCommands.h"

#include <deque>
#include <mutex>

namespace
{
struct FRenderCommandQueue
{
    std::mutex Mutex;
    std::recursive_mutex RunMutex;  // one runner at a time; commands may flush again
    std::deque<TUniqueFunction<void(FRHICommandListImmediate&)>> Commands;
    FRHICommandListImmediate CommandList;

    static FRenderCommandQueue& Get()
    {
        static FRenderCommandQueue Queue;
        return Queue;
    }
};

thread_local int32 GRenderCommandDepth = 0;
}

void EnqueueRenderCommand(const char* DebugName, TUniqueFunction<void(FRHICommandListImmediate&)> Command)
{
    (void)DebugName;
    if (!Command)
    {
        return;
    }
    FRenderCommandQueue& Queue = FRenderCommandQueue::Get();
    std::lock_guard Lock(Queue.Mutex);
    Queue.Commands.push_back(std::move(Command));
}

int32 ExecuteRenderCommands()
{
    FRenderCommandQueue& Queue = FRenderCommandQueue::Get();
    std::lock_guard RunLock(Queue.RunMutex);
    int32 Count = 0;
    // A depth, not a flag, because a command that flushes enters this function again and must not
    // clear the outer run's mark.
    ++GRenderCommandDepth;
    while (true)
    {
        TUniqueFunction<void(FRHICommandListImmediate&)> Command;
        {
            // The queue lock ends before the command runs, so a command can enqueue more; this
            // loop picks those up too.
            std::lock_guard Lock(Queue.Mutex);
            if (Queue.Commands.empty())
            {
                break;
            }
            Command = std::move(Queue.Commands.front());
            Queue.Commands.pop_front();
        }
        Command(Queue.CommandList);
        ++Count;
    }
    --GRenderCommandDepth;
    return Count;
}

void FlushRenderingCommands()
{
    ExecuteRenderCommands();
}

bool IsInRenderingThread()
{
    return GRenderCommandDepth > 0;
}

bool IsInActualRenderingThread()
{
    return IsInRenderingThread();
}
