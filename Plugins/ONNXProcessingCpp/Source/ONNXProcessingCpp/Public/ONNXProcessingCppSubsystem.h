#pragma once

// UONNXProcessingCppSubsystem: background removal. A request copies the image and runs the RMBG-1.4
// model on the worker thread "ONNXProcessingCpp.Worker", which starts at the first request; the
// weight file is fetched on first use and the model is created once, on the game thread, through
// the neural-network runtime interface (the GPU runtime when it takes the model, else the CPU one).
// The completion runs once on the game thread with the image and the model's mask as its alpha, or
// with failure and an empty image, also when the service shut down first. Game thread only.

#include "MLWeightCatalogue.h"

#include "Delegates/Delegate.h"
#include "Image/Image.h"
#include "Subsystems/EngineSubsystem.h"
#include "Templates/Function.h"

#include <memory>

class FONNXProcessingWorker;
class FRunnableThread;

DECLARE_LOG_CATEGORY_EXTERN(LogONNXProcessingCpp, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogONNXProcessingCppSubsystem, Log, All);

using FRemoveBackgroundCompletion = TUniqueFunction<void(bool bSuccess, FImage Result)>;

/** The hub settings every model service shares (MLWeightCatalogue.h). */
using FONNXProcessingSettings = FMLModelHubSettings;

class UONNXProcessingCppSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UONNXProcessingCppSubsystem, UEngineSubsystem)

public:
    UONNXProcessingCppSubsystem();
    ~UONNXProcessingCppSubsystem() override;

    static UONNXProcessingCppSubsystem* Get();

    /** The weight file's local name and its address on the model hub (from the weight-file table). */
    static constexpr const char* WeightFileName = "rmbg_1_4_model.onnx";
    static FString WeightFileURL();

    /** Fails at once, without downloading the weights, while no runtime is registered. */
    void RequestRemoveBackground(const FImage& Input, FRemoveBackgroundCompletion&& OnComplete);

    /** Whether a neural-network runtime that can run the model is registered. */
    static bool IsRuntimeAvailable();
    static constexpr const char* MissingRuntimeMessage =
        "Background removal needs ONNX Runtime (NNERuntimeORTCpu), which is not installed";

    /** Requests queued or running. */
    int32 GetPendingJobCount() const;
    bool HasWorker() const { return WorkerThread != nullptr; }

    void Deinitialize() override;

    /** The weights download's reports while the model file is fetched. */
    TMulticastDelegate<void(const FMLWeightsDownloadResult&)> OnWeightsDownloadProgress;

private:
    void EnsureWorker();
    void StopWorker();

    std::unique_ptr<FONNXProcessingWorker> Worker;
    std::unique_ptr<FRunnableThread> WorkerThread;
};
