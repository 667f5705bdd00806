#pragma once

// UFalAISubsystem: image edits and inpaints on the hosted image-generation service. A request is
// encoded (PNG data addresses, on the thread pool), submitted to the service's queue, polled once
// a second for up to 300 s, and its result image taken inline or downloaded and decoded off the
// game thread; the completion and every stage report arrive on the game thread. Every HTTP request
// of a job ends by the job's time-out at the latest and fails when it stalls; every reply is
// bounded in size by what it may hold.
//
// The user's key travels only over https to the host of the configured queue endpoint: status
// and result addresses that the service names elsewhere are refused, and result images are taken
// only from https addresses or inline data. Loopback http endpoints are refused too, unless the
// AllowLoopbackEndpoints setting (for tests against a local server) is on. The key is never logged.

#include "FalAITypes.h"

#include "Delegates/Delegate.h"
#include "Http/HttpTypes.h"
#include "Subsystems/EngineSubsystem.h"

#include <map>
#include <memory>

struct FFalAIRequestState;

class UFalAISubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UFalAISubsystem, UEngineSubsystem)

public:
    static constexpr double PollIntervalSeconds = 1.0;
    static constexpr double TimeoutSeconds = 300.0;
    /** The largest submit or status reply (JSON without images). */
    static constexpr int64 MaxReplyBytes = int64(1) << 20;
    /** The largest result description, which may hold the images inline. */
    static constexpr int64 MaxResultBytes = int64(192) << 20;
    /** The largest result image download. */
    static constexpr int64 MaxImageBytes = int64(128) << 20;

    static UFalAISubsystem* Get();

    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override;

    void SetAPIKey(const FString& Key) { APIKey = Key; }
    FString GetAPIKey() const { return APIKey; }
    bool HasAPIKey() const { return !APIKey.IsEmpty(); }

    static FString GetModelPath(EFalAIModel Model);
    static FFalAIModelInfo GetModelInfo(EFalAIModel Model);
    /** The ratio of Ratios nearest to Width / Height; Default without a size or ratios. */
    static FString ChooseAspectRatio(int32 Width, int32 Height, const std::vector<FString>& Ratios, const FString& Default);

    /** The id of the started request, or 0 when refused (the completion then reports failure on
        the game thread after this returns). */
    int32 RequestImgEdit(const FString& Prompt, const FImage& InputImage, const FFalAIRequest& Request, FFalAICompletion&& OnComplete);
    int32 RequestInpaint(const FString& Prompt, const FImage& SourceImage, const FImage& MaskImage,
                         const FFalAIInpaintRequest& Request, FFalAICompletion&& OnComplete);

    TMulticastDelegate<void(const FFalAIRequestUpdate&)> OnRequestUpdate;

    /** Settings: the service's queue address (https), and whether http on 127.0.0.1 is allowed. */
    FString QueueEndpoint = "https://queue.fal.run";
    bool bAllowLoopbackEndpoints = false;
    /** A request to the service, or for the result image, fails when no byte moves for this long. */
    float StallTimeoutSeconds = 60.0f;

    // The queue protocol's side.
    void FinishRequest(int32 RequestId, bool bSuccess, const FImage& Image, EFalAIRequestStatus Status, const FString& Message);
    void BroadcastUpdate(FFalAIRequestState& State, EFalAIRequestStatus Status, const FString& Message, int32 QueuePosition);
    /** Whether the key may go to this address: the endpoint's scheme and host. */
    bool IsServiceAddress(const FString& URL) const;
    /** Whether a result image may be fetched from this address. */
    bool IsFetchableImageAddress(const FString& URL) const;

private:
    int32 StartRequest(EFalAIModel Model, EFalAIRequestKind Kind, const FString& Prompt, const FImage& Source, const FImage* Mask,
                       int32 Width, int32 Height, int64 Seed, int32 BatchCount, const FString& AspectRatio,
                       const FFalAIInpaintRequest* Options, FFalAICompletion&& OnComplete);
    void Refuse(FFalAICompletion&& OnComplete, const FString& Error);

    std::map<int32, std::shared_ptr<FFalAIRequestState>> Requests;
    int32 NextRequestId = 1;
    FString APIKey;
};
