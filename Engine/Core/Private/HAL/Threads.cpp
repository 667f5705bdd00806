/*
 * Provides the game-thread test, a waitable event, and a thread wrapper that drives an FRunnable.
 * Create starts a thread in Main, which sets its name and nice value, then calls Init, Run if Init
 * succeeded, and Exit in either case. Kill asks the runnable to stop and can wait for the thread
 * to end.
 */
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/Runnable.h"

#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Static initialisation runs on the main thread, which is the game thread.
const std::thread::id GGameThreadId = std::this_thread::get_id();

int NiceValueOf(EThreadPriority Priority)
{
    switch (Priority)
    {
    case TPri_BelowNormal: return 5;
    case TPri_SlightlyBelowNormal: return 2;
    case TPri_Lowest: return 10;
    default: return 0;  // raising priority needs privileges; leave those threads at normal
    }
}
}

bool IsInGameThread()
{
    return std::this_thread::get_id() == GGameThreadId;
}

void FEvent::Trigger()
{
    {
        std::lock_guard Lock(Mutex);
        // Setting the flag under the lock keeps a waiter from missing it between testing the flag
        // and going to sleep.
        bTriggered = true;
    }
    // A manual-reset event stays set until Reset, so all waiters may pass; otherwise one trigger
    // lets one waiter through.
    if (bManualReset)
    {
        Condition.notify_all();
    }
    else
    {
        Condition.notify_one();
    }
}

void FEvent::Reset()
{
    std::lock_guard Lock(Mutex);
    bTriggered = false;
}

bool FEvent::Wait(uint32 WaitTimeMs)
{
    std::unique_lock Lock(Mutex);
    const auto Ready = [this] { return bTriggered; };
    bool bSignalled;
    // The largest uint32 means no time limit.
    if (WaitTimeMs == std::numeric_limits<uint32>::max())
    {
        Condition.wait(Lock, Ready);
        bSignalled = true;
    }
    else
    {
        bSignalled = Condition.wait_for(Lock, std::chrono::milliseconds(WaitTimeMs), Ready);
    }
    // Lock is still held here, so just one waiter uses up a trigger. Two triggers before a wait
    // count as one.
    if (bSignalled && !bManualReset)
    {
        bTriggered = false;
    }
    return bSignalled;
}

FRunnableThread* FRunnableThread::Create(FRunnable* Runnable, const char* ThreadName, uint32 StackSize,
                                         EThreadPriority Priority)
{
    (void)StackSize;  // std::thread takes the platform's default stack
    if (!Runnable)
    {
        return nullptr;
    }
    auto* Created = new FRunnableThread();
    Created->Runnable = Runnable;
    Created->Name = ThreadName ? ThreadName : "Thread";
    // Main reads Runnable and Name, so both must be set before the thread starts.
    Created->Thread = std::thread([Created, Priority] { Created->Main(Priority); });
    return Created;
}

void FRunnableThread::Main(EThreadPriority Priority)
{
    ThreadId = static_cast<uint32>(syscall(SYS_gettid));
    // Linux allows 15 characters plus the null and rejects longer names, hence the cut.
    pthread_setname_np(pthread_self(), Name.substr(0, 15).c_str());
    if (const int Nice = NiceValueOf(Priority); Nice != 0)
    {
        // On Linux a thread id given to setpriority changes that thread alone.
        setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId.load()), Nice);
    }
    if (Runnable->Init())
    {
        Runnable->Run();
    }
    Runnable->Exit();
}

FRunnableThread::~FRunnableThread()
{
    Kill(true);
    if (Thread.joinable())
    {
        Thread.detach();  // deleted from its own thread: it ends on its own
    }
}

bool FRunnableThread::Kill(bool bShouldWait)
{
    if (Runnable && Thread.joinable())
    {
        Runnable->Stop();
        if (bShouldWait)
        {
            WaitForCompletion();
        }
    }
    return true;
}

void FRunnableThread::WaitForCompletion()
{
    // A thread cannot join itself; std::thread would throw.
    if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id())
    {
        Thread.join();
    }
}
