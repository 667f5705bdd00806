// The image service on the game thread: the requests with their own checks, starting the worker
// at the first request, cancelling a weights download and stopping at shut-down. A request that
// is refused, or that never ran because the service shut down, still hears once, on the game
// thread and after the request returned, that it failed.

#include "StableDiffusionCppSubsystem.h"

#include "StableDiffusionCppWorker.h"

#include "Engine/Engine.h"
#include "HAL/Runnable.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

DEFINE_LOG_CATEGORY(LogStableDiffusionCppSubsystem);

IMPLEMENT_ENUM(EStableDiffusionModel, "StableDiffusionCpp", SDXL_Turbo, SD_Turbo, Z_Image_Turbo, FLUX1_Schnell, FLUX2_Klein_4B,
               FLUX1_Kontext_Dev, FLUX1_Fill_Dev, SD2_Inpainting)
IMPLEMENT_ENUM(EStableDiffusionMode, "StableDiffusionCpp", TextToImage, ImageEdit, Inpaint)
IMPLEMENT_ENUM(EStableDiffusionFileRole, "StableDiffusionCpp", FullModel, DiffusionModel, Vae, LlmTextEncoder, ClipL, T5Xxl)

BEGIN_STRUCT(FStableDiffusionWeightFile, "StableDiffusionCpp")
    OBJECT_PROPERTY(Role)
    OBJECT_PROPERTY(FileName)
    OBJECT_PROPERTY(URL)
END_STRUCT()

BEGIN_STRUCT(FStableDiffusionModelInfo, "StableDiffusionCpp")
    OBJECT_PROPERTY(Sizes)
    OBJECT_PROPERTY(DefaultSize)
    OBJECT_PROPERTY(MinSteps)
    OBJECT_PROPERTY(MaxSteps)
    OBJECT_PROPERTY(DefaultSteps)
    OBJECT_PROPERTY(MinCfg)
    OBJECT_PROPERTY(MaxCfg)
    OBJECT_PROPERTY(DefaultCfg)
    OBJECT_PROPERTY(VramTierGB)
    OBJECT_PROPERTY(bSupportsImgEdit)
    OBJECT_PROPERTY(bSupportsInpaint)
END_STRUCT()

BEGIN_STRUCT(FStableDiffusionRequest, "StableDiffusionCpp")
    OBJECT_PROPERTY(Model)
    OBJECT_PROPERTY(NegativePrompt)
    OBJECT_PROPERTY(Width)
    OBJECT_PROPERTY(Height)
    OBJECT_PROPERTY(Steps)
    OBJECT_PROPERTY(CfgScale)
    OBJECT_PROPERTY(Seed)
    OBJECT_PROPERTY(BatchCount)
    OBJECT_PROPERTY(bLowVram)
END_STRUCT()

BEGIN_OBJECT_CLASS(UStableDiffusionCppSubsystem, "StableDiffusionCpp")
END_OBJECT_CLASS()

UStableDiffusionCppSubsystem::UStableDiffusionCppSubsystem() = default;

UStableDiffusionCppSubsystem::~UStableDiffusionCppSubsystem()
{
    // Covers a service destroyed without Deinitialize; after Deinitialize both worker pointers are
    // already null and no job is left to answer.
    StopWorker();
}

UStableDiffusionCppSubsystem* UStableDiffusionCppSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<UStableDiffusionCppSubsystem>() : nullptr;
}

void UStableDiffusionCppSubsystem::RequestGenerate(const FString& Prompt, const FStableDiffusionRequest& Request,
                                                   FStableDiffusionCompletion&& OnComplete)
{
    // The job is filled by position: prompt, request, mode, input image, mask, completion. Both
    // images stay empty for text to image.
    Queue(FStableDiffusionJob{Prompt, Request, EStableDiffusionMode::TextToImage, FImage(), FImage(), std::move(OnComplete)});
}

void UStableDiffusionCppSubsystem::RequestImgEdit(const FString& Prompt, const FImage& InputImage, const FStableDiffusionRequest& Request,
                                                  FStableDiffusionCompletion&& OnComplete)
{
    if (!GetModelInfo(Request.Model).bSupportsImgEdit)
    {
        // Posted rather than called directly, so the caller's completion does not run before this
        // function has returned.
        PostCompletion(std::move(OnComplete), false, FImage());
        return;
    }
    Queue(FStableDiffusionJob{Prompt, Request, EStableDiffusionMode::ImageEdit, InputImage, FImage(), std::move(OnComplete)});
}

void UStableDiffusionCppSubsystem::RequestInpaint(const FString& Prompt, const FImage& SourceImage, const FImage& MaskImage,
                                                  const FStableDiffusionRequest& Request, FStableDiffusionCompletion&& OnComplete)
{
    if (!GetModelInfo(Request.Model).bSupportsInpaint)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestInpaint: model %d does not support inpaint (bSupportsInpaint=false)",
               int32(Request.Model));
        PostCompletion(std::move(OnComplete), false, FImage());
        return;
    }
    // The mask applies to the source pixel for pixel, so 512x512 with 512x256 is refused. Two
    // empty images match each other, which is why the sizes are also checked against zero.
    if (SourceImage.SizeX != MaskImage.SizeX || SourceImage.SizeY != MaskImage.SizeY || SourceImage.SizeX <= 0 || SourceImage.SizeY <= 0)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error,
               "RequestInpaint: SourceImage (%dx%d) and MaskImage (%dx%d) must have matching, non-zero dimensions", SourceImage.SizeX,
               SourceImage.SizeY, MaskImage.SizeX, MaskImage.SizeY);
        PostCompletion(std::move(OnComplete), false, FImage());
        return;
    }
    Queue(FStableDiffusionJob{Prompt, Request, EStableDiffusionMode::Inpaint, SourceImage, MaskImage, std::move(OnComplete)});
}

bool UStableDiffusionCppSubsystem::CancelWeightsDownload()
{
    // The worker exists only after the first request; before that there is no download to cancel
    // and the answer is false.
    return Worker && Worker->CancelWeightsDownload();
}

int32 UStableDiffusionCppSubsystem::GetPendingJobCount() const
{
    return Worker ? Worker->GetPendingJobs() : 0;
}

void UStableDiffusionCppSubsystem::Deinitialize()
{
    // The worker's thread is stopped while the service is still whole, before the base class shuts
    // down.
    StopWorker();
    Super::Deinitialize();
}

void UStableDiffusionCppSubsystem::Queue(FStableDiffusionJob&& Job)
{
    EnsureWorker();
    if (!Worker)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "StableDiffusionCpp.Worker could not start");
        // The job was not handed over on this path, so its completion is still here to be
        // answered.
        PostCompletion(std::move(Job.OnComplete), false, FImage());
        return;
    }
    Worker->Enqueue(std::move(Job));
}

void UStableDiffusionCppSubsystem::EnsureWorker()
{
    // Worker and WorkerThread are set and reset together, so testing the thread covers both. After
    // a failed start both are null, and the next request tries again.
    if (WorkerThread)
        return;
    // A progress report may arrive when the service is already gone; the weak pointer then gives
    // null and the report is dropped, where a captured this would dangle.
    TWeakObjectPtr<UStableDiffusionCppSubsystem> Owner(this);
    Worker = std::make_unique<FStableDiffusionCppWorker>([Owner](const FMLWeightsDownloadResult& Report) {
        if (UStableDiffusionCppSubsystem* Service = Owner.Get())
            Service->OnWeightsDownloadProgress.Broadcast(Report);
    });
    // The thread runs the worker through a raw pointer, so the worker is created first and must
    // outlive the thread.
    WorkerThread.reset(FRunnableThread::Create(Worker.get(), "StableDiffusionCpp.Worker", 0, TPri_BelowNormal));
    if (!WorkerThread)
        Worker.reset();
}

// The order matters: Stop asks the worker to finish, Kill(true) waits for the thread, and only
// then are the jobs it never reached taken out and answered with failure. The worker is destroyed
// last, when no thread uses it. Calling this twice is harmless, because each step checks its
// pointer.
void UStableDiffusionCppSubsystem::StopWorker()
{
    if (Worker)
        Worker->Stop();
    if (WorkerThread)
    {
        WorkerThread->Kill(true);
        WorkerThread.reset();
    }
    if (Worker)
        for (FStableDiffusionJob& Job : Worker->TakeQueuedJobs())
            PostCompletion(std::move(Job.OnComplete), false, FImage());
    Worker.reset();
    // Listeners are dropped too, so a report that is still on its way finds nobody to call.
    OnWeightsDownloadProgress.Clear();
}
