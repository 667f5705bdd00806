/*
 * Runs queued work, either inline or as tasks, and then its completion callbacks from Tick; plain
 * callbacks take a separate queue. Work moves from the pending list to the launched list, and a
 * finished task reports through a shared, locked list that the next collection empties.
 * Completions for one target run in launch order, while different targets do not hold each other
 * up. Jobs whose IsAlive fails are dropped along the way.
 */
#include "ZVJobManager.h"

#include "Tasks/Task.h"
#include "UObject/Reflection.h"
#include "ZorvaneLog.h"

#include <unordered_set>

#define ZV_JOB_STRINGIFY_INNER(X) #X
// The extra level expands __LINE__ to its number before # turns it into text; a single macro would
// yield the text "__LINE__".
#define ZV_JOB_STRINGIFY(X) ZV_JOB_STRINGIFY_INNER(X)

BEGIN_OBJECT_CLASS(UBaseZVJobManager, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UStandardZVJobManager, "ZorvaneUEScene")
END_OBJECT_CLASS()

namespace
{
/** Runs a job's work; work that throws counts as failed, is reported, and leaves the other jobs running. */
bool RunWork(FZVWorkJob& Job)
{
    try
    {
        return Job.Work();
    }
    catch (const std::exception& Error)
    {
        UE_LOG(LogZorvane, Error, "[ZVJobManager] A job failed: %s", Error.what());
    }
    catch (...)
    {
        UE_LOG(LogZorvane, Error, "[ZVJobManager] A job failed with an unknown exception");
    }
    return false;
}
}

UBaseZVJobManager::UBaseZVJobManager() : CompletedWorkJobs(std::make_shared<FZVFinishedWorkJobs>())
{
}

void UBaseZVJobManager::QueueWorkJob(UObject* Owner, UObject* Target, std::function<bool()> Work, std::function<void()> OnComplete,
                                     bool bRunAsync)
{
    if (!IsValid(Owner) || !IsValid(Target))
    {
        return;
    }
    auto Job = std::make_shared<FZVWorkJob>();
    Job->Owner = Owner;
    Job->Target = Target;
    Job->Work = std::move(Work);
    Job->OnComplete = std::move(OnComplete);
    Job->bRunAsync = bRunAsync;
    // This list has no lock, unlike the callback list, so queue work from the thread that ticks.
    PendingWorkJobs.push_back(std::move(Job));
}

void UBaseZVJobManager::QueueJob(UObject* Owner, UObject* Target, std::function<void()> Func)
{
    if (!IsValid(Owner) || !IsValid(Target))
    {
        return;
    }
    auto Job = std::make_shared<FZVCallbackJob>();
    Job->Owner = Owner;
    Job->Target = Target;
    Job->Func = std::move(Func);
    FScopeLock Lock(&CallbackJobsLock);
    CallbackJobs.push_back(std::move(Job));
}

void UBaseZVJobManager::Tick(float)
{
    // Launching comes first so that inline work can also complete in the same tick, if no older
    // job for its target is unfinished.
    LaunchPendingWorkJobs();
    CollectFinishedWorkJobs();
    RunDueCompletions();
    RunCallbackJobs();
}

void UBaseZVJobManager::LaunchPendingWorkJobs()
{
    // The list is taken out before any work runs, so work queued by an inline job waits for the
    // next tick instead of changing the list being walked.
    std::vector<std::shared_ptr<FZVWorkJob>> Launching = std::move(PendingWorkJobs);
    PendingWorkJobs.clear();
    for (std::shared_ptr<FZVWorkJob>& Job : Launching)
    {
        if (!Job->IsAlive())
        {
            continue;
        }
        if (!Job->bRunAsync)
        {
            Job->bSucceeded = RunWork(*Job);
            Job->bFinished = true;
            LaunchedWorkJobs.push_back(std::move(Job));
            continue;
        }
        LaunchedWorkJobs.push_back(Job);
        // The task captures the job and the shared finished list but not the manager, so it can
        // still report after the manager is gone.
        UE::Tasks::Launch(__FILE__ ":" ZV_JOB_STRINGIFY(__LINE__), [Job, Finished = CompletedWorkJobs] {
            const bool bSucceeded = RunWork(*Job);
            // The work has already run without the lock; only publishing the result needs it.
            FScopeLock Lock(&Finished->Lock);
            Job->bSucceeded = bSucceeded;
            Finished->Jobs.push_back(Job);
        });
    }
}

void UBaseZVJobManager::CollectFinishedWorkJobs()
{
    std::vector<std::shared_ptr<FZVWorkJob>> Finished;
    {
        FScopeLock Lock(&CompletedWorkJobs->Lock);
        Finished.swap(CompletedWorkJobs->Jobs);
    }
    for (const std::shared_ptr<FZVWorkJob>& Job : Finished)
    {
        // Set here rather than in the task, so that RunDueCompletions can read the flag without a
        // lock.
        Job->bFinished = true;
    }
}

void UBaseZVJobManager::RunDueCompletions()
{
    // Targets with an older job still running: their newer finished jobs wait.
    std::unordered_set<const void*> BlockedTargets;
    std::deque<std::shared_ptr<FZVWorkJob>> Waiting;
    std::vector<std::shared_ptr<FZVWorkJob>> Due;
    for (std::shared_ptr<FZVWorkJob>& Job : LaunchedWorkJobs)
    {
        if (!Job->IsAlive())
        {
            continue;  // dropped; a task still running keeps its own reference
        }
        const void* Target = Job->Target.GetWeak().GetControl();
        // If A1 and A2 share a target, B1 has another, and only A1 is unfinished, then A2 waits
        // behind A1 while B1 is due. A failed job counts as finished and does not block.
        if (!Job->bFinished || BlockedTargets.count(Target) != 0)
        {
            BlockedTargets.insert(Target);
            Waiting.push_back(std::move(Job));
        }
        else
        {
            Due.push_back(std::move(Job));
        }
    }
    LaunchedWorkJobs = std::move(Waiting);
    // Completion code may queue new jobs, so it runs once the lists are settled.
    for (const std::shared_ptr<FZVWorkJob>& Job : Due)
    {
        // Liveness is tested again because an earlier completion in this loop may have ended this
        // job's owner or target.
        if (Job->bSucceeded && Job->IsAlive() && Job->OnComplete)
        {
            Job->OnComplete();
        }
    }
}

void UBaseZVJobManager::RunCallbackJobs()
{
    std::vector<std::shared_ptr<FZVCallbackJob>> Running;
    {
        FScopeLock Lock(&CallbackJobsLock);
        // Swapping under the lock lets callbacks run without it, so they may call QueueJob; what
        // they add runs in the next tick.
        Running.swap(CallbackJobs);
    }
    for (const std::shared_ptr<FZVCallbackJob>& Job : Running)
    {
        if (Job->IsAlive() && Job->Func)
        {
            Job->Func();
        }
    }
}
