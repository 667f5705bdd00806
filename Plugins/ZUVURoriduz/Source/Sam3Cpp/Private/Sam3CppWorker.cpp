// One-shot segmentation on the worker: the model and state cache, the visual and text prompts,
// the conversion of the library's masks, the unload job, and the dispatch of every job kind.

#include "Sam3CppWorker.h"

#include "Sam3Conversions.h"
#include "Sam3CppModels.h"
#include "Sam3CppModule.h"
#include "Sam3CppSubsystem.h"
#include "Sam3PromptRecords.h"
#include "Sam3SessionRegistry.h"

#include "Misc/Paths.h"

using namespace Sam3Abi;

namespace
{
// Carries out a segmentation job and hands its outcome back. RunJob picks the handler by job kind,
// then posts either the job's completion or its failure. Segment first has EnsureSegmentationModel
// provide the requested model and a matching state, then encodes the image into that state,
// prompts the library and copies the masks out. Model, State and the keys stored beside them
// outlive a job, so a repeated request skips loading.
constexpr int32 DefaultThreads = 4;
/** The library is asked with a low first threshold so that MinScore is applied, and counted, here. */
constexpr float PcsLibraryThreshold = 0.1f;

// Gives no value when the time cannot be read. Two unreadable times compare equal, while an
// unreadable one differs from a known one, which EnsureSegmentationModel relies on to notice a
// file that has vanished.
std::optional<std::filesystem::file_time_type> FileTime(const FString& Path)
{
    std::error_code Error;
    const auto Time = std::filesystem::last_write_time(std::filesystem::path(Path.c_str()), Error);
    return Error ? std::nullopt : std::optional(Time);
}
} // namespace

FSam3CppWorker::FSam3CppWorker(FWeightsProgressBroadcast Broadcast, std::shared_ptr<FSam3SessionRegistry> InSessions)
    : TInferenceWorker<FSam3Job>(LogSam3CppSubsystem, std::move(Broadcast)), Sessions(std::move(InSessions))
{
}

FSam3CppWorker::~FSam3CppWorker()
{
    // In a destructor this virtual call resolves to this class's own version. Running it after an
    // earlier release is harmless, since each pointer is then already null.
    FreeNativeState();
}

const FSam3Api* FSam3CppWorker::LoadedApi()
{
    const FSam3CppModule* Module = FSam3CppModule::GetLoaded();
    // Callers get null both when the module is absent and when its libraries did not load, so one
    // check covers the two cases.
    return Module && Module->IsNativeLoaded() ? &Module->Api() : nullptr;
}

void FSam3CppWorker::RunJob(FSam3Job& Job)
{
    FSam3SegmentResult Result;
    // EndSession and UnloadModel leave this false, so they take the PostJobFailure branch below as
    // well.
    bool bSuccess = false;
    int32 InstanceId = -1;
    switch (Job.Kind)
    {
    case ESam3JobKind::Segment:
        bSuccess = Segment(Job, Result);
        break;
    case ESam3JobKind::BeginSession:
        bSuccess = StartTracking(Job, InstanceId, Result);
        // A failed start closes its session, so that one-shot requests are possible again.
        if (!bSuccess && !IsStopRequested())
            Sessions->Close(Job.SessionId);
        break;
    case ESam3JobKind::PropagateFrame:
        bSuccess = TrackFrame(Job, Result);
        break;
    case ESam3JobKind::EndSession:
        EndTracking(Job);
        break;
    case ESam3JobKind::UnloadModel:
        UnloadModel();
        break;
    }
    FinishJob();
    // A job cut short by shut-down still reports, once, that it did not finish.
    if (IsStopRequested() || !bSuccess)
        PostJobFailure(Job);
    else if (Job.Kind == ESam3JobKind::Segment)
        PostCompletion(std::move(Job.OnSegmented), true, std::move(Result));
    else if (Job.Kind == ESam3JobKind::BeginSession)
        PostCompletion(std::move(Job.OnBegun), true, InstanceId, std::move(Result));
    else if (Job.Kind == ESam3JobKind::PropagateFrame)
        PostCompletion(std::move(Job.OnFrame), true, std::move(Result));
}

// The tracker and the state go before the model they work with. UnloadModel keeps the same order
// but also clears the cache keys and the remembered failure.
void FSam3CppWorker::FreeNativeState()
{
    FreeTracker();
    State.reset();
    FreeSegmentationModel();
}

void FSam3CppWorker::FreeSegmentationModel()
{
    Model.reset();
    LoadedFileTime.reset();
}

void FSam3CppWorker::UnloadModel()
{
    FreeTracker();
    State.reset();
    FreeSegmentationModel();
    LoadedModel.reset();
    StateParamKey = 0;
    StateThreads = 0;
    bLoadFailed = false;
    UE_LOG(LogSam3CppSubsystem, Log, "UnloadModel: cached model released");
}

bool FSam3CppWorker::EnsureSegmentationModel(const FSam3SegmentRequest& Request)
{
    // Resolved before it is compared or stored, so that requests for -1 and for 4 threads share
    // one state.
    const int32 Threads = Request.NumThreads > 0 ? Request.NumThreads : DefaultThreads;
    bool bKeep = Model && LoadedModel == Request.Model;
    if (bKeep && State && StateParamKey == Request.StateParam && StateThreads == Threads)
        return true;
    // From here on the state has to be rebuilt, even if the model is kept: going from StateParam 0
    // to 1 replaces only the state.
    State.reset();
    // A weight file replaced since the failure (a fixed download, a user's copy) deserves a new try.
    const FString Path = UMLWeightsDownloaderSubsystem::GetWeightFilePath(GetSam3ModelFileName(Request.Model));
    if (bKeep && bLoadFailed && FileTime(Path) != LoadedFileTime)
        bKeep = false;
    if (!bKeep)
    {
        FreeSegmentationModel();
        LoadedModel.reset();
        bLoadFailed = false;
    }
    // Reached only with a loaded model, so the remembered failure is one that came after loading,
    // such as a state that could not be created. A failed load leaves Model null, which clears
    // bKeep and lets the next job try again.
    if (bKeep && bLoadFailed)
        return false;

    if (!WaitForWeights({FindSam3ModelFile(Request.Model)}))
    {
        // Not remembered as a failed load: the next job tries the download again.
        if (!IsStopRequested())
            UE_LOG(LogSam3CppSubsystem, Error, "weights download failed for sam3 model %d", int32(Request.Model));
        return false;
    }
    const FSam3Api* Api = LoadedApi();
    if (!FPaths::FileExists(Path))
    {
        UE_LOG(LogSam3CppSubsystem, Error, "expected weight file missing after download: %s", Path.c_str());
        bLoadFailed = true;
        LoadedModel = Request.Model;
        return false;
    }
    return Api && LoadModelAndState(*Api, Request, Threads);
}

bool FSam3CppWorker::LoadModelAndState(const FSam3Api& Api, const FSam3SegmentRequest& Request, int32 Threads)
{
    // Params holds a bare pointer into this string, so Path has to live until both library calls
    // below are done.
    const FString Path = UMLWeightsDownloaderSubsystem::GetWeightFilePath(GetSam3ModelFileName(Request.Model));
    const sam3_params Params{Path.c_str(), Threads, true, Request.Seed, Request.StateParam};
    LoadedModel = Request.Model;
    if (!Model)
    {
        sam3_model* Loaded = Api.load_model(&Params);
        if (!Loaded)
        {
            UE_LOG(LogSam3CppSubsystem, Error, "sam3_load_model failed for %s", Path.c_str());
            bLoadFailed = true;
            return false;
        }
        // The library's own function frees the model when the last owner lets go, so the library
        // must still be loaded at that moment.
        Model = std::shared_ptr<sam3_model>(Loaded, Api.free_model);
        LoadedFileTime = FileTime(Path);
    }
    // If this fails, the model and its file time stay cached, and that is what lets the next
    // request for the same model and unchanged file fail early.
    sam3_state* Created = Api.create_state(Model.get(), &Params);
    if (!Created)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_create_state failed");
        bLoadFailed = true;
        return false;
    }
    State = FStatePtr(Created, Api.free_state);
    // The keys are stored only once the state exists, with the resolved thread count, so they
    // describe the state that is held.
    StateParamKey = Request.StateParam;
    StateThreads = Threads;
    bLoadFailed = false;
    return true;
}

bool FSam3CppWorker::Segment(const FSam3Job& Job, FSam3SegmentResult& Result)
{
    const FSam3SegmentRequest& Request = Job.Request;
    const FSam3Api* Api = LoadedApi();
    if (!Api)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "Sam3Cpp runtime not ready");
        return false;
    }
    if (!EnsureSegmentationModel(Request))
        return false;
    const bool bText = Request.PromptMode == ESam3PromptMode::PCS;
    // The library answers this from the loaded model, so the check has to follow
    // EnsureSegmentationModel.
    if (bText && Api->is_visual_only(Model.get()))
    {
        UE_LOG(LogSam3CppSubsystem, Error, "PCS (text) prompt requires SAM3_Full; current model is visual-only");
        return false;
    }
    FSam3PackedImage Image;
    if (!ToSam3Image(Job.Image, Image))
        return false;
    const sam3_image View = Image.View();
    // The prompt calls below receive no image, only the state, so the picture must be encoded into
    // it first.
    if (!Api->encode_image(State.get(), Model.get(), &View))
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_encode_image failed");
        return false;
    }

    sam3_result* Masks = nullptr;
    if (!bText)
    {
        // The prompt owns the point arrays its record refers to, so it has to stay in scope across
        // segment_pvs.
        const FSam3VisualPrompt Prompt(Request.PositivePoints, Request.NegativePoints, Request.bUseBox ? &Request.Box : nullptr,
                                       Request.bMultimask);
        if (Prompt.IsEmpty())
        {
            UE_LOG(LogSam3CppSubsystem, Error, "PVS request has no points and no box");
            return false;
        }
        Masks = Api->segment_pvs(State.get(), Model.get(), &Prompt.Params);
    }
    else
    {
        const FSam3TextPrompt Prompt(Request, PcsLibraryThreshold);
        Masks = Api->segment_pcs(State.get(), Model.get(), &Prompt.Params);
    }
    if (!Masks)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "%s returned no result", bText ? "sam3_segment_pcs" : "sam3_segment_pvs");
        return false;
    }
    // A null mask array counts as no masks. With MinScore 0.5, text scores of 0.9, 0.5 and 0.3
    // keep the first two and set NumFiltered to 1; visual masks are kept whatever their score.
    for (int32 Index = 0; Masks->masks && Index < Masks->n_masks; ++Index)
    {
        if (bText && Masks->masks[Index].score < Request.MinScore)
            ++Result.NumFiltered;
        else
            Result.Masks.push_back(ToSam3Mask(Masks->masks[Index]));
    }
    // Freed only after the loop has read the masks. The returns above leave either before a result
    // exists or with a null one, so this is the single place that frees it.
    Api->free_result(Masks);

    if (bText)
        UE_LOG(LogSam3CppSubsystem, Log, "Segmented (%dx%d, model=%d, mode=PCS) → %d mask(s) [%d filtered below score %.3f]", Image.Width,
               Image.Height, int32(Request.Model), int32(Result.Masks.size()), Result.NumFiltered, double(Request.MinScore));
    else
        UE_LOG(LogSam3CppSubsystem, Log, "Segmented (%dx%d, model=%d, mode=PVS) → %d mask(s)", Image.Width, Image.Height,
               int32(Request.Model), int32(Result.Masks.size()));
    // Finding no mask is still a success, with an empty list.
    return true;
}

void FSam3CppWorker::FreeTracker()
{
    Tracker.reset();
    // With -1 no session is recorded as the tracker's owner.
    ActiveSessionId = -1;
}
