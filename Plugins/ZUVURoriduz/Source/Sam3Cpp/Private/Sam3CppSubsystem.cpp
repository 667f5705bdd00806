// The segmentation service on the game thread: refusing what cannot run, starting the worker at
// the first request, queueing jobs, the session bookkeeping, and stopping at shut-down. Requests
// that never ran still hear, once and on the game thread, that they failed.

#include "Sam3CppSubsystem.h"

#include "Sam3Api.h"
#include "Sam3CppModule.h"
#include "Sam3CppWorker.h"
#include "Sam3SessionRegistry.h"

#include "Engine/Engine.h"
#include "HAL/Runnable.h"
#include "UObject/WeakObjectPtr.h"

// Accepts segmentation and tracking requests on the game thread and hands them as jobs to one
// worker thread, created at the first request that needs it. The session registry is shared with
// the worker: sessions open and close here at once, and the worker consults it when it reaches a
// job. Refused jobs and those still queued at shut-down go through PostJobFailure, so their
// callers are answered.
DEFINE_LOG_CATEGORY(LogSam3CppSubsystem);

void PostJobFailure(FSam3Job& Job)
{
    // The jobs built in this file carry at most one completion, so at most one of these calls has
    // somebody to inform.
    PostCompletion(std::move(Job.OnSegmented), false, FSam3SegmentResult());
    PostCompletion(std::move(Job.OnBegun), false, int32(-1), FSam3SegmentResult());
    PostCompletion(std::move(Job.OnFrame), false, FSam3SegmentResult());
}

USam3CppSubsystem::USam3CppSubsystem() : Sessions(std::make_shared<FSam3SessionRegistry>())
{
}

USam3CppSubsystem::~USam3CppSubsystem()
{
    // StopWorker does nothing harmful when Deinitialize has already run it, as it tests both
    // pointers.
    StopWorker();
}

USam3CppSubsystem* USam3CppSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<USam3CppSubsystem>() : nullptr;
}

void USam3CppSubsystem::RequestSegment(const FImage& Image, const FSam3SegmentRequest& Request, FSam3SegmentCompletion&& OnComplete)
{
    FSam3Job Job;
    Job.Kind = ESam3JobKind::Segment;
    Job.OnSegmented = std::move(OnComplete);
    // Only the full model accepts PCS prompts. The request fails through its completion before an
    // image is copied or a worker started.
    if (Request.PromptMode == ESam3PromptMode::PCS && Request.Model != ESam3Model::SAM3_Full)
    {
        PostJobFailure(Job);
        return;
    }
    if (Sessions->AnyOpen())
    {
        UE_LOG(LogSam3CppSubsystem, Warning, "RequestSegment refused: a tracker session is active. Close it first.");
        PostJobFailure(Job);
        return;
    }
    Job.Image = Image;
    Job.Request = Request;
    EnsureWorker();
    Queue(std::move(Job));
}

void USam3CppSubsystem::RequestUnloadModel()
{
    // Without a worker no model has been loaded, so no thread is started just to unload one.
    if (!Worker)
        return;
    FSam3Job Job;
    Job.Kind = ESam3JobKind::UnloadModel;
    Queue(std::move(Job));
}

bool USam3CppSubsystem::IsBusy() const
{
    return Worker && Worker->GetPendingJobs() > 0;
}

bool USam3CppSubsystem::CancelWeightsDownload()
{
    return Worker && Worker->CancelWeightsDownload();
}

int32 USam3CppSubsystem::BeginSession(const FImage& FirstImage, const FBox2f& Box, const FSam3SessionParams& Params,
                                      FSam3BeginSessionCompletion&& OnBegun)
{
    FSam3Job Job;
    Job.Kind = ESam3JobKind::BeginSession;
    // The session is open before its job is queued, so the caller may call PropagateFrame with the
    // returned id straight away; those frames wait behind the start in the queue.
    Job.SessionId = Sessions->OpenNew();
    Job.Image = FirstImage;
    Job.SessionParams = Params;
    Job.SessionBox = Box;
    Job.OnBegun = std::move(OnBegun);
    // Kept aside because Job is moved from before the return.
    const int32 SessionId = Job.SessionId;
    EnsureWorker();
    Queue(std::move(Job));
    return SessionId;
}

void USam3CppSubsystem::PropagateFrame(int32 SessionId, const FImage& Image, FSam3SegmentCompletion&& OnFrame)
{
    FSam3Job Job;
    Job.Kind = ESam3JobKind::PropagateFrame;
    Job.SessionId = SessionId;
    Job.OnFrame = std::move(OnFrame);
    if (!Sessions->IsOpen(SessionId))
    {
        PostJobFailure(Job);
        return;
    }
    Job.Image = Image;
    EnsureWorker();
    Queue(std::move(Job));
}

void USam3CppSubsystem::EndSession(int32 SessionId)
{
    // Close runs first, so the session ends even when there is no worker. Its queued frames then
    // find it closed and are skipped, while the EndSession job releases the tracker in its turn.
    // Closing an id that is not open queues nothing.
    if (!Sessions->Close(SessionId) || !Worker)
        return;
    FSam3Job Job;
    Job.Kind = ESam3JobKind::EndSession;
    Job.SessionId = SessionId;
    Queue(std::move(Job));
}

bool USam3CppSubsystem::IsSessionActive(int32 SessionId) const
{
    return Sessions->IsOpen(SessionId);
}

void USam3CppSubsystem::Deinitialize()
{
    StopWorker();
    Super::Deinitialize();
}

void USam3CppSubsystem::EnsureWorker()
{
    if (WorkerThread)
        return;
    // The worker's progress callback may run after this object has gone; the weak pointer then
    // yields null and the report is dropped.
    TWeakObjectPtr<USam3CppSubsystem> Owner(this);
    Worker = std::make_unique<FSam3CppWorker>(
        [Owner](const FMLWeightsDownloadResult& Report) {
            if (USam3CppSubsystem* Service = Owner.Get())
                Service->OnWeightsDownloadProgress.Broadcast(Report);
        },
        Sessions);
    WorkerThread.reset(FRunnableThread::Create(Worker.get(), "Sam3Cpp.Worker", 0, TPri_BelowNormal));
    // Without a thread the worker would take jobs that never run. Dropping it makes Queue answer
    // with a failure, and the next request tries again.
    if (!WorkerThread)
        Worker.reset();
}

void USam3CppSubsystem::Queue(FSam3Job&& Job)
{
    if (!Worker)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "Sam3Cpp.Worker could not start");
        PostJobFailure(Job);
        return;
    }
    Worker->Enqueue(std::move(Job));
}

// The order matters: ask the worker to stop, wait for its thread, and only then take the leftover
// jobs, so no job can be both run and reported as failed. The worker is destroyed last because the
// thread runs on it.
void USam3CppSubsystem::StopWorker()
{
    if (Worker)
        Worker->Stop();
    if (WorkerThread)
    {
        WorkerThread->Kill(true);
        WorkerThread.reset();
    }
    if (Worker)
        for (FSam3Job& Job : Worker->TakeQueuedJobs())
            PostJobFailure(Job);
    Worker.reset();
    OnWeightsDownloadProgress.Clear();
}

FString USam3CppSubsystem::GetBackendDescription()
{
    const FSam3CppModule* Module = FSam3CppModule::GetLoaded();
    const FSam3Api* Api = Module && Module->IsNativeLoaded() ? &Module->Api() : nullptr;
    if (!Api || !Api->HasDeviceRegistry() || Api->ggml_backend_reg_count() == 0)
        return "SAM3 backend: ggml not loaded";
    // A discrete GPU is preferred to an integrated one; with neither, the text reports the CPU.
    Sam3Abi::ggml_backend_device* Device = Api->ggml_backend_dev_by_type(Sam3Abi::DeviceGpu);
    if (!Device)
        Device = Api->ggml_backend_dev_by_type(Sam3Abi::DeviceIntegratedGpu);
    if (!Device)
        return "SAM3 backend: CPU  (no GPU backend loaded)";
    Sam3Abi::ggml_backend_reg* Registry = Api->ggml_backend_dev_backend_reg(Device);
    const char* BackendName = Registry ? Api->ggml_backend_reg_name(Registry) : nullptr;
    const char* Description = Api->ggml_backend_dev_description(Device);
    // An empty description counts as missing, and the device's short name takes its place.
    if (!Description || !*Description)
        Description = Api->ggml_backend_dev_name(Device);
    return FString("SAM3 backend: ") + (BackendName ? BackendName : "GPU") + "  (" + (Description ? Description : "") + ")";
}
