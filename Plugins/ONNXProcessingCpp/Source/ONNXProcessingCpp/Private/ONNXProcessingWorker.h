#pragma once

// FONNXProcessingWorker: the worker of background removal. It owns the model instance, which only
// this thread runs, and creates it once through a blocking hop to the game thread (where runtimes
// live). A model that could not be created is not tried again until its weight file changes.

#include "InferenceWorker.h"
#include "NNE/NNERuntime.h"

#include "Image/Image.h"
#include "Templates/Function.h"

#include <filesystem>
#include <optional>

struct FRemoveBackgroundJob
{
    FImage Input;
    TUniqueFunction<void(bool bSuccess, FImage Result)> OnComplete;
};

class FONNXProcessingWorker : public TInferenceWorker<FRemoveBackgroundJob>
{
public:
    explicit FONNXProcessingWorker(FWeightsProgressBroadcast Broadcast);

    void Stop() override;

protected:
    void RunJob(FRemoveBackgroundJob& Job) override;
    void FreeNativeState() override;

private:
    bool RemoveBackground(const FImage& Input, FImage& Result);
    bool EnsureModel();
    /** Creates the instance on the game thread; false when no runtime takes the model. */
    bool CreateModel(std::shared_ptr<std::vector<uint8>> Bytes);

    /** The weight file's size and time, to see whether it changed since a failed load. */
    struct FFileStamp
    {
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
        bool operator==(const FFileStamp&) const = default;
    };
    static std::optional<FFileStamp> StampOf(const FString& Path);

    std::shared_ptr<INNEModelInstanceRunSync> RunSyncInstance;
    FString RuntimeName;
    bool bModelLoadFailed = false;
    std::optional<FFileStamp> FailedFileStamp;

    FCriticalSection CreateLock;
    std::shared_ptr<FWeightsWaitState> ActiveCreateWait;
};
