// The background-removal service on the game thread: starting the worker at the first request,
// queueing jobs and stopping at shut-down. Requests that never ran still hear, once and on the
// game thread, that they failed.

#include "ONNXProcessingCppSubsystem.h"

#include "ONNXProcessingWorker.h"

#include "NNE/NNERuntime.h"

#include "Engine/Engine.h"
#include "HAL/Runnable.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

DEFINE_LOG_CATEGORY(LogONNXProcessingCpp);
DEFINE_LOG_CATEGORY(LogONNXProcessingCppSubsystem);

namespace
{
/** The module has no libraries of its own: the runtimes register themselves. */
class FONNXProcessingCppModule : public IModuleInterface
{
public:
    void StartupModule() override { UE_LOG(LogONNXProcessingCpp, Log, "ONNXProcessingCpp module loaded"); }
};
} // namespace

IMPLEMENT_MODULE(FONNXProcessingCppModule, ONNXProcessingCpp);

BEGIN_OBJECT_CLASS(UONNXProcessingCppSubsystem, "ONNXProcessingCpp")
END_OBJECT_CLASS()

UONNXProcessingCppSubsystem::UONNXProcessingCppSubsystem() = default;

UONNXProcessingCppSubsystem::~UONNXProcessingCppSubsystem()
{
    StopWorker();
}

UONNXProcessingCppSubsystem* UONNXProcessingCppSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<UONNXProcessingCppSubsystem>() : nullptr;
}

FString UONNXProcessingCppSubsystem::WeightFileURL()
{
    return MLWeights::GetWeightFile(WeightFileName).URL;
}

bool UONNXProcessingCppSubsystem::IsRuntimeAvailable()
{
    return FNNERuntimeRegistry::Find("NNERuntimeORTDml") || FNNERuntimeRegistry::Find("NNERuntimeORTCpu");
}

void UONNXProcessingCppSubsystem::RequestRemoveBackground(const FImage& Input, FRemoveBackgroundCompletion&& OnComplete)
{
    // Without a runtime the model could never be created: fetching its weights would cost a user
    // a large download for nothing.
    if (!IsRuntimeAvailable())
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "%s", MissingRuntimeMessage);
        PostCompletion(std::move(OnComplete), false, FImage());
        return;
    }
    EnsureWorker();
    FRemoveBackgroundJob Job{Input, std::move(OnComplete)};
    if (!Worker)
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "ONNXProcessingCpp.Worker could not start");
        PostCompletion(std::move(Job.OnComplete), false, FImage());
        return;
    }
    Worker->Enqueue(std::move(Job));
}

int32 UONNXProcessingCppSubsystem::GetPendingJobCount() const
{
    return Worker ? Worker->GetPendingJobs() : 0;
}

void UONNXProcessingCppSubsystem::Deinitialize()
{
    StopWorker();
    Super::Deinitialize();
}

void UONNXProcessingCppSubsystem::EnsureWorker()
{
    if (WorkerThread)
        return;
    TWeakObjectPtr<UONNXProcessingCppSubsystem> Owner(this);
    Worker = std::make_unique<FONNXProcessingWorker>([Owner](const FMLWeightsDownloadResult& Report) {
        if (UONNXProcessingCppSubsystem* Service = Owner.Get())
            Service->OnWeightsDownloadProgress.Broadcast(Report);
    });
    WorkerThread.reset(FRunnableThread::Create(Worker.get(), "ONNXProcessingCpp.Worker", 0, TPri_BelowNormal));
    if (!WorkerThread)
        Worker.reset();
}

void UONNXProcessingCppSubsystem::StopWorker()
{
    if (Worker)
        Worker->Stop();
    if (WorkerThread)
    {
        WorkerThread->Kill(true);
        WorkerThread.reset();
    }
    if (Worker)
        for (FRemoveBackgroundJob& Job : Worker->TakeQueuedJobs())
            PostCompletion(std::move(Job.OnComplete), false, FImage());
    Worker.reset();
    OnWeightsDownloadProgress.Clear();
}
