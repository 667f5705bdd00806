// The hosted image-generation client's requests: models, refusal of requests that cannot run,
// the request records, input encoding on the thread pool, and the once-only finish.

#include "FalAISubsystem.h"

#include "FalAIRequestState.h"

#include "Async/Async.h"
#include "Engine/Engine.h"
#include "HAL/PlatformProcess.h"
#include "Http/IHttpRequest.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>

DECLARE_LOG_CATEGORY_EXTERN(LogFalAI, Log, All);
DEFINE_LOG_CATEGORY(LogFalAI);

IMPLEMENT_ENUM(EFalAIModel, "FalAI", NanoBananaPro, NanoBananaProEdit, NanoBanana2, NanoBanana2Edit, QwenImageEditInpaint,
               BriaGenFill, FluxProFill)
IMPLEMENT_ENUM(EFalAIRequestStatus, "FalAI", Submitting, InQueue, InProgress, FetchingResult, Completed, Failed, Cancelled)

BEGIN_OBJECT_CLASS(UFalAISubsystem, "FalAI")
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(QueueEndpoint, CPF_Config)
    OBJECT_PROPERTY(bAllowLoopbackEndpoints, CPF_Config)
END_OBJECT_CLASS()

namespace
{
class FFalAIModule : public IModuleInterface
{
};

struct FAddress
{
    FString Scheme, Host;
    int32 Port = -1;
};

/** Scheme, lower-case host and port of an absolute address; empty scheme when it is none. */
FAddress ParseAddress(const FString& URL)
{
    FAddress Out;
    const size_t SchemeEnd = URL.find("://");
    if (SchemeEnd == FString::npos)
        return Out;
    Out.Scheme = URL.substr(0, SchemeEnd);
    std::transform(Out.Scheme.begin(), Out.Scheme.end(), Out.Scheme.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    const size_t HostStart = SchemeEnd + 3;
    const size_t HostEnd = URL.find_first_of("/?#", HostStart);
    FString Authority = URL.substr(HostStart, HostEnd == FString::npos ? FString::npos : HostEnd - HostStart);
    if (Authority.find('@') != FString::npos)
        return FAddress();  // credentials in an address are never followed
    const size_t Colon = Authority.rfind(':');
    if (Colon != FString::npos && Authority.find(']') == FString::npos)
    {
        Out.Port = std::atoi(Authority.c_str() + Colon + 1);
        Authority.resize(Colon);
    }
    std::transform(Authority.begin(), Authority.end(), Authority.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    Out.Host = Authority;
    return Out;
}

bool IsLoopbackHost(const FString& Host)
{
    return Host == "127.0.0.1" || Host == "localhost" || Host == "[::1]";
}

bool IsImageEmpty(const FImage& Image)
{
    return Image.SizeX < 1 || Image.SizeY < 1 || Image.RawData.empty();
}

} // namespace

IMPLEMENT_MODULE(FFalAIModule, FalAI);

UFalAISubsystem* UFalAISubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<UFalAISubsystem>() : nullptr;
}

void UFalAISubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
}

FString UFalAISubsystem::GetModelPath(EFalAIModel Model)
{
    return GetModelInfo(Model).ModelPath;
}

FFalAIModelInfo UFalAISubsystem::GetModelInfo(EFalAIModel Model)
{
    FFalAIModelInfo Info;
    const std::vector<FString> Seven = {"1:1", "16:9", "9:16", "4:3", "3:4", "21:9", "9:21"};
    const std::vector<FString> Fourteen = {"1:1", "16:9", "9:16", "4:3", "3:4", "3:2", "2:3",
                                           "5:4", "4:5", "21:9", "4:1", "1:4", "8:1", "1:8"};
    const std::vector<FString> Five = {"1:1", "16:9", "9:16", "4:3", "3:4"};
    switch (Model)
    {
    case EFalAIModel::NanoBananaPro: Info = {{512, 1024, 2048}, 1024, Seven, "1:1", false, false, "fal-ai/nano-banana-pro"}; break;
    case EFalAIModel::NanoBananaProEdit: Info = {{512, 1024, 2048}, 1024, Seven, "1:1", true, false, "fal-ai/nano-banana-pro/edit"}; break;
    case EFalAIModel::NanoBanana2: Info = {{512, 1024, 2048, 4096}, 1024, Fourteen, "1:1", false, false, "fal-ai/nano-banana-2"}; break;
    case EFalAIModel::NanoBanana2Edit: Info = {{512, 1024, 2048, 4096}, 1024, Fourteen, "1:1", true, false, "fal-ai/nano-banana-2/edit"}; break;
    case EFalAIModel::QwenImageEditInpaint: Info = {{512, 1024, 2048}, 1024, Five, "1:1", false, true, "fal-ai/qwen-image-edit/inpaint"}; break;
    case EFalAIModel::BriaGenFill: Info = {{512, 1024, 2048}, 1024, Five, "1:1", false, true, "fal-ai/bria/genfill"}; break;
    case EFalAIModel::FluxProFill: Info = {{512, 1024, 2048}, 1024, Five, "1:1", false, true, "fal-ai/flux-pro/v1/fill"}; break;
    }
    return Info;
}

FString UFalAISubsystem::ChooseAspectRatio(int32 Width, int32 Height, const std::vector<FString>& Ratios, const FString& Default)
{
    if (Width <= 0 || Height <= 0 || Ratios.empty())
        return Default;
    const float Target = float(Width) / float(Height);
    FString Best = Default;
    float BestDifference = FLT_MAX;
    for (const FString& Ratio : Ratios)
    {
        const size_t Colon = Ratio.find(':');
        if (Colon == FString::npos)
            continue;
        const float W = float(std::atof(Ratio.substr(0, Colon).c_str())), H = float(std::atof(Ratio.c_str() + Colon + 1));
        if (!(H > 0))
            continue;
        const float Difference = std::fabs(W / H - Target);
        if (Difference < BestDifference)
        {
            BestDifference = Difference;
            Best = Ratio;
        }
    }
    return Best;
}

bool UFalAISubsystem::IsServiceAddress(const FString& URL) const
{
    const FAddress Endpoint = ParseAddress(QueueEndpoint), Address = ParseAddress(URL);
    if (Address.Scheme.empty() || Address.Host != Endpoint.Host || Address.Port != Endpoint.Port || Address.Scheme != Endpoint.Scheme)
        return false;
    if (Address.Scheme == "https")
        return !IsLoopbackHost(Address.Host) || bAllowLoopbackEndpoints;
    return Address.Scheme == "http" && bAllowLoopbackEndpoints && IsLoopbackHost(Address.Host);
}

bool UFalAISubsystem::IsFetchableImageAddress(const FString& URL) const
{
    const FAddress Address = ParseAddress(URL);
    if (IsLoopbackHost(Address.Host) || Address.Host.empty())
        return bAllowLoopbackEndpoints && (Address.Scheme == "http" || Address.Scheme == "https") && !Address.Host.empty();
    return Address.Scheme == "https";
}

void UFalAISubsystem::Refuse(FFalAICompletion&& OnComplete, const FString& Error)
{
    UE_LOG(LogFalAI, Error, "%s", Error.c_str());
    AsyncTask(ENamedThreads::GameThread, [Complete = std::move(OnComplete)]() {
        if (Complete)
            Complete(false, FImage());
    });
}

int32 UFalAISubsystem::RequestImgEdit(const FString& Prompt, const FImage& InputImage, const FFalAIRequest& Request,
                                      FFalAICompletion&& OnComplete)
{
    if (!GetModelInfo(Request.Model).bSupportsImgEdit)
    {
        Refuse(std::move(OnComplete),
               FString::Printf("RequestImgEdit: model %d does not support image edit (bSupportsImgEdit=false)", int(Request.Model)));
        return 0;
    }
    if (IsImageEmpty(InputImage))
    {
        Refuse(std::move(OnComplete), "RequestImgEdit: InputImage is empty");
        return 0;
    }
    return StartRequest(Request.Model, EFalAIRequestKind::ImageEdit, Prompt, InputImage, nullptr, Request.Width, Request.Height,
                        Request.Seed, Request.BatchCount, Request.AspectRatio, nullptr, std::move(OnComplete));
}

int32 UFalAISubsystem::RequestInpaint(const FString& Prompt, const FImage& SourceImage, const FImage& MaskImage,
                                      const FFalAIInpaintRequest& Request, FFalAICompletion&& OnComplete)
{
    if (!GetModelInfo(Request.Model).bSupportsInpaint)
    {
        Refuse(std::move(OnComplete),
               FString::Printf("RequestInpaint: model %d does not support inpaint (bSupportsInpaint=false)", int(Request.Model)));
        return 0;
    }
    if (IsImageEmpty(SourceImage))
    {
        Refuse(std::move(OnComplete), "RequestInpaint: InputImage is empty");
        return 0;
    }
    if (IsImageEmpty(MaskImage))
    {
        Refuse(std::move(OnComplete), "RequestInpaint: MaskImage is empty");
        return 0;
    }
    return StartRequest(Request.Model, EFalAIRequestKind::Inpaint, Prompt, SourceImage, &MaskImage, 0, 0, Request.Seed,
                        Request.BatchCount, FString(), &Request, std::move(OnComplete));
}

int32 UFalAISubsystem::StartRequest(EFalAIModel Model, EFalAIRequestKind Kind, const FString& Prompt, const FImage& Source,
                                    const FImage* Mask, int32 Width, int32 Height, int64 Seed, int32 BatchCount,
                                    const FString& AspectRatio, const FFalAIInpaintRequest* Options, FFalAICompletion&& OnComplete)
{
    if (APIKey.IsEmpty())
    {
        Refuse(std::move(OnComplete), "StartRequest: no API key configured (call SetAPIKey)");
        return 0;
    }
    const int32 Id = NextRequestId++;
    auto State = std::make_shared<FFalAIRequestState>();
    State->RequestId = Id;
    State->Model = Model;
    State->Kind = Kind;
    State->Prompt = Prompt;
    if (Kind == EFalAIRequestKind::ImageEdit)
    {
        const FFalAIModelInfo Info = GetModelInfo(Model);
        State->AspectRatio = !AspectRatio.IsEmpty() ? AspectRatio : ChooseAspectRatio(Width, Height, Info.AspectRatios, Info.DefaultAspectRatio);
    }
    State->BatchCount = std::max(1, BatchCount);
    State->Seed = Seed;
    if (Options)
    {
        State->Strength = Options->Strength;
        State->GuidanceScale = Options->GuidanceScale;
        State->NumInferenceSteps = Options->NumInferenceSteps;
        State->NegativePrompt = Options->NegativePrompt;
    }
    State->SourceImage = Source;
    if (Mask && Kind == EFalAIRequestKind::Inpaint)
        State->MaskImage = *Mask;
    State->OnComplete = std::move(OnComplete);
    State->Owner = this;
    State->StartTime = FPlatformTime::Seconds();
    Requests[Id] = State;
    BroadcastUpdate(*State, EFalAIRequestStatus::Submitting, FString(), -1);
    UE_LOG(LogFalAI, Log, "submitting request %d (model=%s, kind=%d, aspect=%s, batch=%d)", Id, GetModelPath(Model).c_str(),
           int(Kind), State->AspectRatio.c_str(), State->BatchCount);

    AsyncTask(ENamedThreads::AnyThread, [State]() {
        const FString Source = FalAIImages::EncodePngDataAddress(State->SourceImage);
        const FString MaskAddress =
            State->Kind == EFalAIRequestKind::Inpaint && !Source.IsEmpty() ? FalAIImages::EncodePngDataAddress(State->MaskImage) : FString();
        AsyncTask(ENamedThreads::GameThread, [State, Source, MaskAddress]() {
            UFalAISubsystem* Owner = State->Owner.Get();
            if (State->bFinished || !Owner)
                return;
            if (State->Kind == EFalAIRequestKind::ImageEdit)
            {
                if (Source.IsEmpty())
                    return Owner->FinishRequest(State->RequestId, false, FImage(), EFalAIRequestStatus::Failed, "input image encode failed");
                FalAIQueue::SubmitRequest(State, FalAIQueue::BuildEditBody(State->Prompt, {Source}, State->AspectRatio,
                                                                          State->BatchCount, State->Seed));
                return;
            }
            if (Source.IsEmpty())
                return Owner->FinishRequest(State->RequestId, false, FImage(), EFalAIRequestStatus::Failed, "source image encode failed");
            if (MaskAddress.IsEmpty())
                return Owner->FinishRequest(State->RequestId, false, FImage(), EFalAIRequestStatus::Failed, "mask image encode failed");
            FalAIQueue::SubmitRequest(State, FalAIQueue::BuildInpaintBody(*State, Source, MaskAddress));
        });
    });
    return Id;
}

void UFalAISubsystem::FinishRequest(int32 RequestId, bool bSuccess, const FImage& Image, EFalAIRequestStatus Status,
                                    const FString& Message)
{
    const auto Found = Requests.find(RequestId);
    if (Found == Requests.end() || Found->second->bFinished)
        return;
    std::shared_ptr<FFalAIRequestState> State = Found->second;
    State->bFinished = true;
    if (State->bPolling)
        FTSTicker::GetCoreTicker().RemoveTicker(State->PollTicker);
    State->bPolling = false;
    State->HttpRequest.reset();
    BroadcastUpdate(*State, Status, Message, -1);
    if (bSuccess)
        UE_LOG(LogFalAI, Log, "request %d completed: %dx%d", RequestId, Image.SizeX, Image.SizeY);
    else if (!Message.IsEmpty())
        UE_LOG(LogFalAI, Error, "request %d failed: %s", RequestId, Message.c_str());
    FFalAICompletion Complete = std::move(State->OnComplete);
    if (Complete)
        Complete(bSuccess, Image);
    Requests.erase(RequestId);
}

void UFalAISubsystem::BroadcastUpdate(FFalAIRequestState& State, EFalAIRequestStatus Status, const FString& Message, int32 QueuePosition)
{
    if (!State.Owner.Get())
        return;
    FFalAIRequestUpdate Update;
    Update.Status = Status;
    Update.RequestId = State.RequestId;
    Update.ServiceRequestId = State.ServiceRequestId;
    Update.Message = Message;
    Update.QueuePosition = QueuePosition;
    OnRequestUpdate.Broadcast(Update);
}

void UFalAISubsystem::Deinitialize()
{
    for (auto& [Id, State] : Requests)
    {
        if (State->bPolling)
            FTSTicker::GetCoreTicker().RemoveTicker(State->PollTicker);
        State->bPolling = false;
        if (State->HttpRequest)
            State->HttpRequest->CancelRequest();
        State->bCancelled = true;
    }
    Requests.clear();
    OnRequestUpdate.Clear();
    Super::Deinitialize();
}
