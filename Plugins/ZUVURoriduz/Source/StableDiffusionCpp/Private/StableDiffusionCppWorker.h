#pragma once

// FStableDiffusionCppWorker: the worker of local image generation. It owns the one loaded context,
// which only this thread touches, keeps it while the model and the low-memory flag stay the same,
// and does not retry a load that failed (with its weights present) for the same model and flag.

#include "InferenceWorker.h"
#include "StableDiffusionJob.h"

#include <optional>

struct FStableDiffusionApi;
struct sd_ctx_t;

class FStableDiffusionCppWorker : public TInferenceWorker<FStableDiffusionJob>
{
public:
    explicit FStableDiffusionCppWorker(FWeightsProgressBroadcast Broadcast);
    ~FStableDiffusionCppWorker() override;

    bool EnsureContext(EStableDiffusionModel Model, bool bLowVram);
    bool GenerateImage(FStableDiffusionJob& Job, FImage& OutImage);

protected:
    void RunJob(FStableDiffusionJob& Job) override;
    void FreeNativeState() override { FreeContext(); }

private:
    /** The library's functions, or null when the module or its library is not loaded. */
    static const FStableDiffusionApi* LoadedApi();
    void FreeContext();
    bool CreateContext(const FStableDiffusionApi& Api, EStableDiffusionModel Model, bool bLowVram);

    sd_ctx_t* Context = nullptr;
    std::optional<EStableDiffusionModel> LoadedModel;
    bool bLoadedLowVram = false;
    bool bLoadFailed = false;
};
