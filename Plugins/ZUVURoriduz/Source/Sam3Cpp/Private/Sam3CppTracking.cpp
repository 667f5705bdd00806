// Tracker sessions on the worker: starting the library's visual tracker on a first image from a
// box and points or from a ready mask, following the object through later images, and ending.
// Every step checks both the game thread's view (is the session still open?) and its own (is the
// tracker this session's?), since the game thread closes sessions at once and the worker follows in
// queue order.

#include "Sam3CppWorker.h"

#include "Sam3Conversions.h"
#include "Sam3CppSubsystem.h"
#include "Sam3PromptRecords.h"
#include "Sam3SessionRegistry.h"

#include <chrono>

using namespace Sam3Abi;

namespace
{
using FClock = std::chrono::high_resolution_clock;

double Seconds(FClock::time_point From, FClock::time_point To)
{
    return std::chrono::duration<double>(To - From).count();
}

/** Copies the library's masks, all of them, then releases the result. */
void TakeMasks(const FSam3Api& Api, sam3_result* Masks, std::optional<int32> InstanceId, FSam3SegmentResult& Result)
{
    // A null result adds no masks and leaves nothing to release.
    if (!Masks)
        return;
    for (int32 Index = 0; Masks->masks && Index < Masks->n_masks; ++Index)
    {
        Result.Masks.push_back(ToSam3Mask(Masks->masks[Index]));
        // The given id replaces the library's, so that all masks of a new session carry the id the
        // tracker assigned.
        if (InstanceId)
            Result.Masks.back().InstanceId = *InstanceId;
    }
    // The masks are copied by now; freeing earlier would leave ToSam3Mask reading released memory.
    Api.free_result(Masks);
}
} // namespace

// Runs load, convert, create tracker, encode and add instance in that order, stopping at the first
// failure. On success the tracker stays in the worker for TrackFrame, and Result holds the masks
// of the first image.
bool FSam3CppWorker::StartTracking(const FSam3Job& Job, int32& InstanceId, FSam3SegmentResult& Result)
{
    const FSam3Api* Api = LoadedApi();
    if (!Api)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "Sam3Cpp runtime not ready");
        return false;
    }
    // EndSession may have closed the session while this job waited, so the check comes before the
    // costly model load.
    if (!Sessions->IsOpen(Job.SessionId))
    {
        UE_LOG(LogSam3CppSubsystem, Verbose, "BeginSession %d cancelled before init", Job.SessionId);
        return false;
    }
    // The worker holds one tracker, so a new session displaces the previous one. It is released
    // before EnsureSegmentationModel, as it was created from the current model. A failure after
    // this point does not bring it back.
    FreeTracker();
    const FSam3SessionParams& Settings = Job.SessionParams;
    const FClock::time_point Start = FClock::now();

    // Only the model settings are copied, so that a session loads its model by the same call as a
    // one-shot request.
    FSam3SegmentRequest Request;
    Request.Model = Settings.Model;
    Request.NumThreads = Settings.NumThreads;
    Request.Seed = Settings.Seed;
    Request.StateParam = Settings.StateParam;
    if (!EnsureSegmentationModel(Request))
        return false;
    const FClock::time_point Loaded = FClock::now();

    FSam3PackedImage Image;
    if (!ToSam3Image(Job.Image, Image))
        return false;
    const FClock::time_point Converted = FClock::now();

    const FSam3TrackParams& Track = Settings.TrackParams;
    const sam3_visual_track_params TrackParams{Track.Threshold, Track.Value1, Track.Value2, Track.Value3};
    // The library's own free function travels with the pointer as its deleter.
    Tracker = FTrackerPtr(Api->create_visual_tracker(Model.get(), &TrackParams), Api->free_tracker);
    if (!Tracker)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_create_visual_tracker failed");
        return false;
    }
    const FClock::time_point Created = FClock::now();

    const sam3_image View = Image.View();
    // Encoding must come before the instance is added, since both ways of adding one, and
    // segment_pvs below, work with this State.
    if (!Api->encode_image(State.get(), Model.get(), &View))
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_encode_image failed (BeginSession)");
        FreeTracker();
        return false;
    }
    const FClock::time_point Encoded = FClock::now();

    // The box is always part of the prompt; its own validity flag is not consulted.
    const std::array<float, 4> Box{Job.SessionBox.Min.X, Job.SessionBox.Min.Y, Job.SessionBox.Max.X, Job.SessionBox.Max.Y};
    const FSam3VisualPrompt Prompt(Settings.PositivePoints, Settings.NegativePoints, &Box, false);
    FClock::time_point Added;
    // A ready mask takes the place of the prompt: when InitialMask is not empty, the box and
    // points are not passed to the tracker.
    const bool bAdded = Settings.InitialMask.empty() ? AddTrackedInstance(*Api, Prompt.Params, InstanceId)
                                                      : AddTrackedMask(*Api, Job, InstanceId, Result);
    // The tracker without an instance is useless, and the outputs may be partly written, so all
    // three are reset before failing.
    if (!bAdded)
    {
        FreeTracker();
        InstanceId = -1;
        Result = FSam3SegmentResult();
        return false;
    }
    Added = FClock::now();
    // AddTrackedMask has already put the caller's mask in Result. In the prompt case the tracker
    // returned only an id, so the same prompt is segmented once more to obtain masks to show.
    if (Settings.InitialMask.empty())
        TakeMasks(*Api, Api->segment_pvs(State.get(), Model.get(), &Prompt.Params), InstanceId, Result);
    const FClock::time_point End = FClock::now();

    // Set only once everything has succeeded; TrackFrame and EndTracking compare against it to
    // tell whose tracker this is.
    ActiveSessionId = Job.SessionId;
    UE_LOG(LogSam3CppSubsystem, Log, "BeginSession %d (%dx%d, model=%d) → instance=%d, %d mask(s)", Job.SessionId, Image.Width,
           Image.Height, int32(Settings.Model), InstanceId, int32(Result.Masks.size()));
    UE_LOG(LogSam3CppSubsystem, Log,
           "BeginSession %d timings: total=%.3fs  load=%.3fs  toImage=%.3fs  createTracker=%.3fs  encode=%.3fs  addInstance=%.3fs  "
           "decode=%.3fs",
           Job.SessionId, Seconds(Start, End), Seconds(Start, Loaded), Seconds(Loaded, Converted), Seconds(Converted, Created),
           Seconds(Created, Encoded), Seconds(Encoded, Added), Seconds(Added, End));
    return true;
}

bool FSam3CppWorker::AddTrackedInstance(const FSam3Api& Api, const sam3_pvs_params& Prompt, int32& InstanceId)
{
    // A negative id means failure; zero is a valid instance.
    InstanceId = Api.tracker_add_instance(Tracker.get(), State.get(), Model.get(), &Prompt);
    if (InstanceId < 0)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_tracker_add_instance failed");
        return false;
    }
    return true;
}

// Starts the tracker from the caller's mask and returns that same mask as the session's first
// result, without asking the library to decode one.
bool FSam3CppWorker::AddTrackedMask(const FSam3Api& Api, const FSam3Job& Job, int32& InstanceId, FSam3SegmentResult& Result)
{
    const FSam3SessionParams& Settings = Job.SessionParams;
    const int32 Width = Settings.InitialMaskWidth;
    const int32 Height = Settings.InitialMaskHeight;
    // A 1024x768 mask needs 786432 bytes, one per pixel. A larger buffer is accepted and its
    // surplus ignored; a smaller one would let the library read past the end.
    const int64 Needed = int64(Width) * int64(Height);
    if (Width > 0 && Height > 0 && int64(Settings.InitialMask.size()) < Needed)
        UE_LOG(LogSam3CppSubsystem, Error, "ToSam3Mask: mask buffer (%d) smaller than %dx%d (%lld)", int32(Settings.InitialMask.size()), Width,
               Height, (long long)Needed);
    if (Width <= 0 || Height <= 0 || int64(Settings.InitialMask.size()) < Needed)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "BeginSession: invalid InitialMask");
        return false;
    }
    // The record only points into the job's buffer, which stays alive for the whole call. The id
    // is -1 because the tracker assigns the real one.
    const sam3_mask Mask{Width, Height, 0.0f, 0.0f, -1, Settings.InitialMask.data()};
    InstanceId = Api.tracker_add_instance_from_mask(Tracker.get(), State.get(), Model.get(), &Mask, Settings.InitialMaskScore);
    if (InstanceId < 0)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "sam3_tracker_add_instance_from_mask failed");
        return false;
    }
    FSam3Mask& First = Result.Masks.emplace_back();
    First.Width = Width;
    First.Height = Height;
    // The caller's score is reported here; Score and Box keep their defaults, as nothing was
    // measured from the mask.
    First.AuxValue2 = Settings.InitialMaskScore;
    First.InstanceId = InstanceId;
    First.Data.assign(Settings.InitialMask.begin(), Settings.InitialMask.begin() + Needed);
    return true;
}

bool FSam3CppWorker::TrackFrame(const FSam3Job& Job, FSam3SegmentResult& Result)
{
    // Frames queued before EndSession still arrive here afterwards; they are dropped without
    // converting the image.
    if (!Sessions->IsOpen(Job.SessionId))
    {
        UE_LOG(LogSam3CppSubsystem, Verbose, "PropagateFrame %d skipped — session closed", Job.SessionId);
        return false;
    }
    const FSam3Api* Api = LoadedApi();
    // An open session is not enough: its start may have failed, or a later session may have taken
    // over the tracker. Following the wrong object is avoided by comparing ids.
    if (!Api || !Tracker || ActiveSessionId != Job.SessionId)
    {
        UE_LOG(LogSam3CppSubsystem, Warning, "PropagateFrame %d skipped — no matching tracker", Job.SessionId);
        return false;
    }
    FSam3PackedImage Image;
    if (!ToSam3Image(Job.Image, Image))
        return false;
    const sam3_image View = Image.View();
    sam3_result* Masks = Api->propagate_frame(Tracker.get(), State.get(), Model.get(), &View);
    // No id is forced here, so each mask keeps the instance id the library gave it.
    TakeMasks(*Api, Masks, std::nullopt, Result);
    UE_LOG(LogSam3CppSubsystem, Verbose, "PropagateFrame %d (%dx%d) → %d mask(s)", Job.SessionId, Image.Width, Image.Height,
           int32(Result.Masks.size()));
    return true;
}

void FSam3CppWorker::EndTracking(const FSam3Job& Job)
{
    // If session 2 began before session 1 was ended, the tracker already belongs to 2, and the
    // late end of 1 must leave it alone.
    if (Tracker && ActiveSessionId == Job.SessionId)
        FreeTracker();
}
