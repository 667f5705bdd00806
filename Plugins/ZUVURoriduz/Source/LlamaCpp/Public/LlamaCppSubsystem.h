#pragma once

// ULlamaCppSubsystem: local text generation. A request formats the prompt with the model's chat
// template and generates on the worker thread "LlamaCpp.Worker", which starts at the first request;
// the model's weights are fetched on first use and the model stays loaded between requests. The
// completion runs once on the game thread, in request order. Game thread only.

#include "LlamaCppTypes.h"
#include "MLWeightsDownloadTypes.h"

#include "Delegates/Delegate.h"
#include "Subsystems/EngineSubsystem.h"

#include <memory>

class FLlamaCppWorker;
class FRunnableThread;

DECLARE_LOG_CATEGORY_EXTERN(LogLlamaCppSubsystem, Log, All);

class ULlamaCppSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(ULlamaCppSubsystem, UEngineSubsystem)

public:
    ULlamaCppSubsystem();
    ~ULlamaCppSubsystem() override;

    static ULlamaCppSubsystem* Get();

    /** Queues the generation; never calls OnComplete before returning. */
    void RequestGenerateText(const FString& UserPrompt, const FLlamaCppRequest& Options, FLlamaCppCompletion&& OnComplete);

    /** Requests queued or running. */
    int32 GetPendingJobCount() const;
    bool HasWorker() const { return WorkerThread != nullptr; }

    void Deinitialize() override;
    /** Ends the worker (a running generation stops at its next step) and answers every request
        that did not finish; the next request starts a new worker. */
    void StopWorker();

    /** The weights download's reports while the model file is fetched. */
    TMulticastDelegate<void(const FMLWeightsDownloadResult&)> OnWeightsDownloadProgress;

private:
    void EnsureWorker();

    std::unique_ptr<FLlamaCppWorker> Worker;
    std::unique_ptr<FRunnableThread> WorkerThread;
};
