// The text service on the game thread: starting the worker at the first request, queueing jobs,
// and stopping at shut-down. Requests that never ran still hear, once and on the game thread,
// that they failed, so a caller waiting for its answer is never left waiting.

#include "LlamaCppSubsystem.h"

#include "LlamaCppWorker.h"

#include "Engine/Engine.h"
#include "HAL/Runnable.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

// Hands requests to a single worker on its own thread and answers through PostCompletion. Worker
// and WorkerThread live and die together: EnsureWorker leaves both set or both null, and
// StopWorker ends the thread before it destroys the worker. Stopping can be repeated, since module
// shut-down, Deinitialize and the destructor each ask for it, and a later request would start a
// new worker.
DEFINE_LOG_CATEGORY(LogLlamaCppSubsystem);

IMPLEMENT_ENUM(ELlamaCppModel, "LlamaCpp", Qwen3_4B_Instruct_2507_Q4_K_M)

BEGIN_STRUCT(FLlamaCppRequest, "LlamaCpp")
    OBJECT_PROPERTY(Model)
    OBJECT_PROPERTY(SystemPrompt)
    OBJECT_PROPERTY(MaxTokens)
    OBJECT_PROPERTY(Temperature)
    OBJECT_PROPERTY(TopK)
    OBJECT_PROPERTY(TopP)
    OBJECT_PROPERTY(MinP)
    OBJECT_PROPERTY(Seed)
    OBJECT_PROPERTY(ContextSize)
END_STRUCT()

BEGIN_OBJECT_CLASS(ULlamaCppSubsystem, "LlamaCpp")
END_OBJECT_CLASS()

ULlamaCppSubsystem::ULlamaCppSubsystem() = default;

ULlamaCppSubsystem::~ULlamaCppSubsystem()
{
    StopWorker();
}

ULlamaCppSubsystem* ULlamaCppSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<ULlamaCppSubsystem>() : nullptr;
}

void ULlamaCppSubsystem::RequestGenerateText(const FString& UserPrompt, const FLlamaCppRequest& Options, FLlamaCppCompletion&& OnComplete)
{
    EnsureWorker();
    // The prompt and options are copied because the job runs after this call has returned.
    FLlamaCppJob Job{UserPrompt, Options, std::move(OnComplete)};
    if (!Worker)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "LlamaCpp.Worker could not start");
        PostCompletion(std::move(Job.OnComplete), false, FString());
        return;
    }
    Worker->Enqueue(std::move(Job));
}

int32 ULlamaCppSubsystem::GetPendingJobCount() const
{
    return Worker ? Worker->GetPendingJobs() : 0;
}

void ULlamaCppSubsystem::Deinitialize()
{
    StopWorker();
    Super::Deinitialize();
}

void ULlamaCppSubsystem::EnsureWorker()
{
    if (WorkerThread)
        return;
    TWeakObjectPtr<ULlamaCppSubsystem> Owner(this);
    // Owner is weak, so a progress report that outlives the service is dropped.
    Worker = std::make_unique<FLlamaCppWorker>([Owner](const FMLWeightsDownloadResult& Report) {
        if (ULlamaCppSubsystem* Service = Owner.Get())
            Service->OnWeightsDownloadProgress.Broadcast(Report);
    });
    WorkerThread.reset(FRunnableThread::Create(Worker.get(), "LlamaCpp.Worker", 0, TPri_BelowNormal));
    // Without its thread the worker would never run a job; clearing it lets the caller see the
    // failure and the next request try again.
    if (!WorkerThread)
        Worker.reset();
}

void ULlamaCppSubsystem::StopWorker()
{
    if (Worker)
        Worker->Stop();
    if (WorkerThread)
    {
        // Waits for the thread to end, so the queue below is no longer shared. The job that was
        // running has reported through RunJob; only those still queued are answered here.
        WorkerThread->Kill(true);
        WorkerThread.reset();
    }
    if (Worker)
        for (FLlamaCppJob& Job : Worker->TakeQueuedJobs())
            PostCompletion(std::move(Job.OnComplete), false, FString());
    Worker.reset();
    OnWeightsDownloadProgress.Clear();
}
