#pragma once

// FRunnable: the work of a thread; FRunnableThread: the thread that runs it (over std::thread).
// The thread calls Init, then Run when Init succeeded, then Exit. Kill asks the work to stop
// (Stop) and waits for the thread.

#include "Containers/String.h"

#include <atomic>
#include <memory>
#include <thread>

enum EThreadPriority
{
    TPri_Normal,
    TPri_AboveNormal,
    TPri_BelowNormal,
    TPri_Highest,
    TPri_Lowest,
    TPri_SlightlyBelowNormal,
};

class FRunnable
{
public:
    virtual ~FRunnable() = default;
    virtual bool Init() { return true; }
    virtual uint32 Run() = 0;
    /** Called from another thread to ask Run to return soon. */
    virtual void Stop() {}
    virtual void Exit() {}
};

class FRunnableThread
{
public:
    /** Starts a thread running the work (which must outlive it); null when no thread could start. The name
        (first 15 characters) is given to the operating system. */
    static FRunnableThread* Create(FRunnable* Runnable, const char* ThreadName, uint32 StackSize = 0,
                                   EThreadPriority Priority = TPri_Normal);
    /** Kills the thread (waiting for it) if it still runs. */
    ~FRunnableThread();

    /** Calls Stop on the work, then waits for the thread when bShouldWait. */
    bool Kill(bool bShouldWait = true);
    void WaitForCompletion();
    const FString& GetThreadName() const { return Name; }
    uint32 GetThreadID() const { return ThreadId.load(); }

private:
    FRunnableThread() = default;
    void Main(EThreadPriority Priority);

    FRunnable* Runnable = nullptr;
    FString Name;
    std::thread Thread;
    std::atomic<uint32> ThreadId{0};
};

/** True on the thread that started the process (the game thread). */
bool IsInGameThread();
