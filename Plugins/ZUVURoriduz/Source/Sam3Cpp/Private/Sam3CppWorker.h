#pragma once

// FSam3CppWorker: the worker of image segmentation. It owns the library's model, its per-image
// state and the visual tracker, which only this thread touches; one-shot jobs and tracker sessions
// share them. The model stays loaded between jobs; a state that could not be made for the loaded
// model is not tried again until another model is asked for, the model is unloaded, or its weight
// file changes.

#include "InferenceWorker.h"
#include "Sam3Api.h"
#include "Sam3CppJob.h"

#include <filesystem>
#include <memory>
#include <optional>

class FSam3SessionRegistry;

class FSam3CppWorker : public TInferenceWorker<FSam3Job>
{
public:
    FSam3CppWorker(FWeightsProgressBroadcast Broadcast, std::shared_ptr<FSam3SessionRegistry> InSessions);
    ~FSam3CppWorker() override;

protected:
    void RunJob(FSam3Job& Job) override;
    void FreeNativeState() override;

private:
    using FStatePtr = std::unique_ptr<Sam3Abi::sam3_state, void (*)(Sam3Abi::sam3_state*)>;
    using FTrackerPtr = std::unique_ptr<Sam3Abi::sam3_tracker, void (*)(Sam3Abi::sam3_tracker*)>;

    /** The library's functions, or null when the module or its library is not loaded. */
    static const FSam3Api* LoadedApi();

    bool Segment(const FSam3Job& Job, FSam3SegmentResult& Result);
    bool EnsureSegmentationModel(const FSam3SegmentRequest& Request);
    bool LoadModelAndState(const FSam3Api& Api, const FSam3SegmentRequest& Request, int32 Threads);
    void FreeSegmentationModel();
    void UnloadModel();

    bool StartTracking(const FSam3Job& Job, int32& InstanceId, FSam3SegmentResult& Result);
    bool AddTrackedInstance(const FSam3Api& Api, const Sam3Abi::sam3_pvs_params& Prompt, int32& InstanceId);
    bool AddTrackedMask(const FSam3Api& Api, const FSam3Job& Job, int32& InstanceId, FSam3SegmentResult& Result);
    bool TrackFrame(const FSam3Job& Job, FSam3SegmentResult& Result);
    void EndTracking(const FSam3Job& Job);
    void FreeTracker();

    std::shared_ptr<FSam3SessionRegistry> Sessions;
    std::shared_ptr<Sam3Abi::sam3_model> Model;
    FStatePtr State{nullptr, nullptr};
    FTrackerPtr Tracker{nullptr, nullptr};
    std::optional<ESam3Model> LoadedModel;
    int32 StateParamKey = 0;
    int32 StateThreads = 0;
    bool bLoadFailed = false;
    int32 ActiveSessionId = -1;
    /** When the loaded model's weight file was last written, to tell a replaced file from a failure. */
    std::optional<std::filesystem::file_time_type> LoadedFileTime;
};
