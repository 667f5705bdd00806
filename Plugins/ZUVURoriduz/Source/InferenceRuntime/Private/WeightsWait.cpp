// The game-thread half of a worker's weights wait.

#include "WeightsWait.h"

#include "Async/Async.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "MLWeightsDownloaderSubsystem.h"

// A manual-reset event stays signalled once triggered, so a trigger that comes before the worker's
// wait still releases it.
FWeightsWaitState::FWeightsWaitState() : DoneEvent(FPlatformProcess::GetSynchEventFromPool(true))
{
}

// Runs when the last shared owner lets go, so the event is not pooled again while a posted task or
// download callback could still trigger it.
FWeightsWaitState::~FWeightsWaitState()
{
    FPlatformProcess::ReturnSynchEventToPool(DoneEvent);
}

void PostWeightsDownload(std::shared_ptr<FWeightsWaitState> State, std::vector<FMLWeightFile> Files,
                         FWeightsProgressBroadcast Broadcast, const FLogCategoryBase& SubsystemLog)
{
    // The task holds a bare pointer, so the log category must outlive it.
    const FLogCategoryBase* Log = &SubsystemLog;
    AsyncTask(ENamedThreads::GameThread, [State, Files = std::move(Files), Broadcast = std::move(Broadcast), Log]() mutable {
        UMLWeightsDownloaderSubsystem* Downloader = UMLWeightsDownloaderSubsystem::Get();
        if (!Downloader)
        {
            UE_LOG(*Log, Error, "MLWeightsDownloader subsystem unavailable");
            State->bSucceeded = false;
            State->DoneEvent->Trigger();
            return;
        }
        Downloader->EnsureFiles(std::move(Files), [State, Broadcast](const FMLWeightsDownloadResult& Report) {
            if (Broadcast)
                Broadcast(Report);
            if (Report.Status == EMLWeightsDownloadStatus::Completed || Report.Status == EMLWeightsDownloadStatus::Failed)
            {
                // Stored before the trigger, because the worker reads it as soon as it wakes.
                // Other statuses are broadcast without ending the wait.
                State->bSucceeded = Report.Status == EMLWeightsDownloadStatus::Completed;
                State->DoneEvent->Trigger();
            }
        });
    });
}
