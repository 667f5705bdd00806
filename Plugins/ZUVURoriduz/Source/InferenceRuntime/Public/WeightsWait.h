#pragma once

// A worker's wait for model weights. Downloads run on the game thread (the HTTP module is pumped
// there), so the worker posts the request to the game thread and sleeps on the wait's event until
// the downloader reports the end; every report on the way is handed to the service's broadcast.

#include "CoreMinimal.h"
#include "Logging/Log.h"
#include "MLWeightsDownloadTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class FEvent;

struct FWeightsWaitState
{
    FWeightsWaitState();
    ~FWeightsWaitState();
    FWeightsWaitState(const FWeightsWaitState&) = delete;
    FWeightsWaitState& operator=(const FWeightsWaitState&) = delete;

    /** Manual-reset: triggered once when the download ends or the worker is told to stop. */
    FEvent* DoneEvent;
    std::atomic<bool> bSucceeded{false};
    /** The address of the (first) weight file being fetched. */
    FString URL;
    /** The addresses of every file of the wait, in order; a cancel cancels them all. */
    std::vector<FString> URLs;
};

/** Re-broadcasts a download report on the game thread (to the service's delegate, if it still exists). */
using FWeightsProgressBroadcast = std::function<void(const FMLWeightsDownloadResult&)>;

/** Posts the download of Files to the game thread; the state's event is triggered when it ends.
    Without a downloader the Error "MLWeightsDownloader subsystem unavailable" goes to SubsystemLog. */
void PostWeightsDownload(std::shared_ptr<FWeightsWaitState> State, std::vector<FMLWeightFile> Files,
                         FWeightsProgressBroadcast Broadcast, const FLogCategoryBase& SubsystemLog);
