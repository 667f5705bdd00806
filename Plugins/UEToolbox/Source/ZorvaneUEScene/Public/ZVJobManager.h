#pragma once

// Job managers: small pieces of work for engine objects, run at the next tick on the game thread or
// on an engine task, whose completion code runs back on the game thread, only while the objects that
// asked for them (Owner and Target; callers pass the same object twice when it is both) are alive.
//
// Completions of work jobs for the same Target run in the order the jobs were queued, so that a
// result computed earlier never overwrites a newer one: a finished job waits until every older job
// of its Target has finished.

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Tickable.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct FZVWorkJob
{
    TWeakObjectPtr<UObject> Owner;
    TWeakObjectPtr<UObject> Target;
    std::function<bool()> Work;
    std::function<void()> OnComplete;
    bool bRunAsync = false;
    // Set when Work has run; read on the game thread only after the job came back from its task.
    bool bFinished = false;
    bool bSucceeded = false;

    bool IsAlive() const { return Owner.IsValid() && Target.IsValid(); }
};

struct FZVCallbackJob
{
    TWeakObjectPtr<UObject> Owner;
    TWeakObjectPtr<UObject> Target;
    std::function<void()> Func;

    bool IsAlive() const { return Owner.IsValid() && Target.IsValid(); }
};

/** Work jobs whose task has finished, handed from the tasks to the tick. Shared with the running
    tasks so that a task may finish after its manager is gone. */
struct FZVFinishedWorkJobs
{
    FCriticalSection Lock;
    std::vector<std::shared_ptr<FZVWorkJob>> Jobs;
};

class UBaseZVJobManager : public UObject, public FTickableGameObject
{
    OBJECT_BODY(UBaseZVJobManager, UObject)

public:
    UBaseZVJobManager();

    /** Game thread. Drops the job when Owner or Target is null or being destroyed; otherwise the next
        tick runs Work (on an engine task when bRunAsync) and, when it returns true, OnComplete on the
        game thread. */
    virtual void QueueWorkJob(UObject* Owner, UObject* Target, std::function<bool()> Work, std::function<void()> OnComplete,
                              bool bRunAsync);
    /** Any thread. Drops the job when Owner or Target is null or being destroyed; otherwise Func runs on
        the game thread in the next tick, after the callbacks queued before it. */
    virtual void QueueJob(UObject* Owner, UObject* Target, std::function<void()> Func);

    /** Launches the pending work jobs in queue order, runs the completions that are due, then the
        callback jobs in queue order. Jobs of destroyed owners or targets are dropped at every step. */
    void Tick(float DeltaTime) override;
    bool IsTickable() const override { return !IsTemplate(); }

    /** Work jobs launched whose completion has not run or been dropped yet. */
    int32 GetNumWorkJobsInFlight() const { return int32(LaunchedWorkJobs.size()); }

protected:
    void LaunchPendingWorkJobs();
    void CollectFinishedWorkJobs();
    void RunDueCompletions();
    void RunCallbackJobs();

    std::vector<std::shared_ptr<FZVWorkJob>> PendingWorkJobs;  // game thread, queue order
    std::deque<std::shared_ptr<FZVWorkJob>> LaunchedWorkJobs;  // game thread, queue order
    std::shared_ptr<FZVFinishedWorkJobs> CompletedWorkJobs;
    std::vector<std::shared_ptr<FZVCallbackJob>> CallbackJobs;  // queue order
    FCriticalSection CallbackJobsLock;
};

/** The concrete class of the default manager. */
class UStandardZVJobManager : public UBaseZVJobManager
{
    OBJECT_BODY(UStandardZVJobManager, UBaseZVJobManager)
};
