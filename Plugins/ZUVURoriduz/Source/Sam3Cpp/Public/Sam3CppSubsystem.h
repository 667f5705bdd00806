#pragma once

// USam3CppSubsystem: image segmentation with promptable models. A one-shot request cuts an image
// into masks from points and boxes, or from a text prompt with the full SAM3 model; a tracker
// session follows one object through a sequence of images. All work runs on the worker thread
// "Sam3Cpp.Worker", which starts at the first request; weights are fetched on first use and the
// model stays loaded between requests. At most one session is open, and one-shot requests are
// refused while it is. Every completion runs once, on the game thread, in request order; none runs
// from inside a request call. Game thread only.

#include "MLWeightsDownloadTypes.h"
#include "Sam3CppTypes.h"

#include "Delegates/Delegate.h"
#include "Subsystems/EngineSubsystem.h"

#include <memory>

class FRunnableThread;
class FSam3CppWorker;
class FSam3SessionRegistry;
struct FSam3Job;

DECLARE_LOG_CATEGORY_EXTERN(LogSam3CppSubsystem, Log, All);

class USam3CppSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(USam3CppSubsystem, UEngineSubsystem)

public:
    USam3CppSubsystem();
    ~USam3CppSubsystem() override;

    static USam3CppSubsystem* Get();

    /** Queues a segmentation of a copy of Image; refused (false, through the game thread) for a text
        prompt on a model other than SAM3_Full and while a tracker session is open. */
    void RequestSegment(const FImage& Image, const FSam3SegmentRequest& Request, FSam3SegmentCompletion&& OnComplete);
    /** Releases the cached model, state and tracker; does nothing before the worker exists. */
    void RequestUnloadModel();
    /** Work queued or running. */
    bool IsBusy() const;
    /** Cancels the weights download the worker waits for; false when it waits for none. */
    bool CancelWeightsDownload();
    /** One line naming the compute device segmentation runs on. */
    static FString GetBackendDescription();

    /** Opens a session (closing any other) and queues its start on FirstImage; returns its id. */
    int32 BeginSession(const FImage& FirstImage, const FBox2f& Box, const FSam3SessionParams& Params,
                       FSam3BeginSessionCompletion&& OnBegun);
    /** Queues one tracking step; refused (false, through the game thread) when the session is not open. */
    void PropagateFrame(int32 SessionId, const FImage& Image, FSam3SegmentCompletion&& OnFrame);
    /** Closes the session at once; the worker releases its tracker in queue order. */
    void EndSession(int32 SessionId);
    bool IsSessionActive(int32 SessionId) const;

    bool HasWorker() const { return WorkerThread != nullptr; }

    void Deinitialize() override;

    /** The weights download's reports while a model file is fetched. */
    TMulticastDelegate<void(const FMLWeightsDownloadResult&)> OnWeightsDownloadProgress;

private:
    void EnsureWorker();
    /** Queues the job, or reports its failure when the worker could not start. */
    void Queue(FSam3Job&& Job);
    void StopWorker();

    std::unique_ptr<FSam3CppWorker> Worker;
    std::unique_ptr<FRunnableThread> WorkerThread;
    std::shared_ptr<FSam3SessionRegistry> Sessions;
};
