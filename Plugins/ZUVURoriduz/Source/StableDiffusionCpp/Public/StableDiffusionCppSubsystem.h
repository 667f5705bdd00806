#pragma once

// UStableDiffusionCppSubsystem: local image generation, image editing and inpainting. Requests run
// on the worker thread "StableDiffusionCpp.Worker", which starts at the first request; a model's
// weight files are fetched on first use and one model context stays loaded between jobs. Every
// completion runs once on the game thread, in request order, also for a request refused at once
// and for one that never ran because the service shut down. Game thread only, except the static
// catalogue functions, which any thread may call.

#include "StableDiffusionModels.h"
#include "StableDiffusionTypes.h"
#include "MLWeightsDownloadTypes.h"

#include "Delegates/Delegate.h"
#include "Subsystems/EngineSubsystem.h"

#include <memory>

class FStableDiffusionCppWorker;
class FRunnableThread;

DECLARE_LOG_CATEGORY_EXTERN(LogStableDiffusionCppSubsystem, Log, All);

class UStableDiffusionCppSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UStableDiffusionCppSubsystem, UEngineSubsystem)

public:
    UStableDiffusionCppSubsystem();
    ~UStableDiffusionCppSubsystem() override;

    static UStableDiffusionCppSubsystem* Get();

    static FStableDiffusionModelInfo GetModelInfo(EStableDiffusionModel Model) { return GetStableDiffusionModelInfo(Model); }
    static std::vector<FStableDiffusionWeightFile> GetModelFiles(EStableDiffusionModel Model) { return GetStableDiffusionModelFiles(Model); }
    static uint8 GetGpuMemoryTier() { return GetStableDiffusionGpuMemoryTier(); }
    static bool IsLowVramForModel(EStableDiffusionModel Model) { return IsStableDiffusionLowVram(Model); }

    /** Text to image. */
    void RequestGenerate(const FString& Prompt, const FStableDiffusionRequest& Request, FStableDiffusionCompletion&& OnComplete);
    /** Edits InputImage (8-bit BGRA) following the prompt; refused at once for a model that does not edit. */
    void RequestImgEdit(const FString& Prompt, const FImage& InputImage, const FStableDiffusionRequest& Request,
                        FStableDiffusionCompletion&& OnComplete);
    /** Repaints where the mask's red channel is set; source and mask must be of one non-zero size,
        and the result is of that size. Refused at once for a model that does not inpaint. */
    void RequestInpaint(const FString& Prompt, const FImage& SourceImage, const FImage& MaskImage, const FStableDiffusionRequest& Request,
                        FStableDiffusionCompletion&& OnComplete);

    /** Cancels the weight downloads the worker waits for; false when it waits for none. */
    bool CancelWeightsDownload();

    /** Requests queued or running. */
    int32 GetPendingJobCount() const;
    bool HasWorker() const { return WorkerThread != nullptr; }

    void Deinitialize() override;

    /** The weights download's reports while a model's files are fetched. */
    TMulticastDelegate<void(const FMLWeightsDownloadResult&)> OnWeightsDownloadProgress;

private:
    void EnsureWorker();
    void StopWorker();
    void Queue(struct FStableDiffusionJob&& Job);

    std::unique_ptr<FStableDiffusionCppWorker> Worker;
    std::unique_ptr<FRunnableThread> WorkerThread;
};
