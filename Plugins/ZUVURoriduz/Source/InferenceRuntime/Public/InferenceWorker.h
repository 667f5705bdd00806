#pragma once

// TInferenceWorker: the worker thread of a local-model service. Requests made on the game thread
// queue job records; the worker runs them one after another, first in first out, and sleeps on its
// event while there is nothing to do. Completions go back to the game thread in job order
// (PostCompletion). Stop ends the loop after the current step and releases a weights wait, so the
// game thread can join the thread without a deadlock; the jobs that never ran are handed back to
// the service (TakeQueuedJobs) so that each caller still hears once that its request ended.

#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "Async/Async.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "WeightsWait.h"

#include <atomic>
#include <deque>
#include <optional>
#include <memory>
#include <utility>

/** Posts Completion(Results...) to the game thread; an unbound completion is dropped. */
template <typename TCompletion, typename... TResults>
void PostCompletion(TCompletion&& Completion, TResults&&... Results)
{
    if (!Completion)
        return;
    AsyncTask(ENamedThreads::GameThread,
              [Completion = std::move(Completion), ... Results = std::forward<TResults>(Results)]() mutable {
                  Completion(std::move(Results)...);
              });
}

template <typename TJob>
class TInferenceWorker : public FRunnable
{
public:
    TInferenceWorker(const FLogCategoryBase& InSubsystemLog, FWeightsProgressBroadcast InBroadcast)
        : WakeEvent(FPlatformProcess::GetSynchEventFromPool(false)), SubsystemLog(InSubsystemLog), Broadcast(std::move(InBroadcast))
    {
    }
    ~TInferenceWorker() override { FPlatformProcess::ReturnSynchEventToPool(WakeEvent); }

    uint32 Run() override
    {
        while (!bStopRequested)
        {
            std::optional<TJob> Job = PopJob();
            if (!Job)
            {
                WakeEvent->Wait();
                continue;
            }
            RunJob(*Job);
        }
        FreeNativeState();
        return 0;
    }

    void Stop() override
    {
        bStopRequested = true;
        WakeEvent->Trigger();
        FScopeLock Lock(&DownloadLock);
        if (ActiveWeightsWait)
            ActiveWeightsWait->DoneEvent->Trigger();
    }

    /** Game thread: queues the job and wakes the worker. */
    void Enqueue(TJob&& Job)
    {
        {
            FScopeLock Lock(&QueueLock);
            Jobs.push_back(std::move(Job));
        }
        ++PendingJobs;
        WakeEvent->Trigger();
    }

    /** Jobs queued or running. */
    int32 GetPendingJobs() const { return PendingJobs.load(); }
    bool IsStopRequested() const { return bStopRequested.load(); }

    /** After the thread has ended: the jobs that never ran, in queue order. */
    std::deque<TJob> TakeQueuedJobs()
    {
        FScopeLock Lock(&QueueLock);
        std::deque<TJob> Left = std::move(Jobs);
        Jobs.clear();
        PendingJobs -= int32(Left.size());
        return Left;
    }

    /** Game thread: cancels the downloads the worker waits for (every file of the wait, in
        order); false when it waits for none. */
    bool CancelWeightsDownload()
    {
        std::vector<FString> URLs;
        {
            FScopeLock Lock(&DownloadLock);
            if (ActiveWeightsWait)
                URLs = ActiveWeightsWait->URLs;
        }
        UMLWeightsDownloaderSubsystem* Downloader = UMLWeightsDownloaderSubsystem::Get();
        if (URLs.empty() || !Downloader)
            return false;
        for (const FString& URL : URLs)
            Downloader->CancelDownload(URL);
        return true;
    }

protected:
    /** Runs the job, decrements the pending count (FinishJob) and posts its completion. */
    virtual void RunJob(TJob& Job) = 0;
    /** Frees the service's models and contexts; called on the worker before Run returns. */
    virtual void FreeNativeState() = 0;

    void FinishJob() { --PendingJobs; }
    /** The stop request itself, for a library that polls a flag while it computes. */
    const std::atomic<bool>& StopFlag() const { return bStopRequested; }

    /** Worker only: blocks until the files are present (true) or could not be fetched, or the worker
        is stopping (false). */
    bool WaitForWeights(std::vector<FMLWeightFile> Files)
    {
        if (Files.empty())
            return false;
        auto State = std::make_shared<FWeightsWaitState>();
        State->URL = Files.front().URL;
        for (const FMLWeightFile& File : Files)
            State->URLs.push_back(File.URL);
        {
            FScopeLock Lock(&DownloadLock);
            ActiveWeightsWait = State;
        }
        // A stop that came before the wait was published did not see it.
        if (bStopRequested)
            State->DoneEvent->Trigger();
        else
            PostWeightsDownload(State, std::move(Files), Broadcast, SubsystemLog);
        State->DoneEvent->Wait();
        {
            FScopeLock Lock(&DownloadLock);
            ActiveWeightsWait.reset();
        }
        return State->bSucceeded && !bStopRequested;
    }

private:
    std::optional<TJob> PopJob()
    {
        FScopeLock Lock(&QueueLock);
        if (Jobs.empty())
            return std::nullopt;
        std::optional<TJob> Job(std::move(Jobs.front()));
        Jobs.pop_front();
        return Job;
    }

    FCriticalSection QueueLock;
    std::deque<TJob> Jobs;
    FEvent* WakeEvent;
    /** Set on the game thread, read by the worker between steps and between tokens. */
    std::atomic<bool> bStopRequested{false};
    std::atomic<int32> PendingJobs{0};
    FCriticalSection DownloadLock;
    std::shared_ptr<FWeightsWaitState> ActiveWeightsWait;
    const FLogCategoryBase& SubsystemLog;
    FWeightsProgressBroadcast Broadcast;
};
