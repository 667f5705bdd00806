#pragma once

// One hosted request in flight, shared between the subsystem's map (the owner), its HTTP
// handlers (weakly) and its encoding task; and the queue protocol that moves it along.

#include "FalAITypes.h"

#include "Containers/Ticker.h"
#include "Http/HttpTypes.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UFalAISubsystem;

struct FFalAIRequestState : std::enable_shared_from_this<FFalAIRequestState>
{
    int32 RequestId = 0;
    EFalAIModel Model = EFalAIModel::NanoBananaProEdit;
    EFalAIRequestKind Kind = EFalAIRequestKind::ImageEdit;
    FString Prompt;
    FString AspectRatio;
    int32 BatchCount = 1;
    int64 Seed = -1;
    FImage SourceImage, MaskImage;
    float Strength = -1.0f, GuidanceScale = -1.0f;
    int32 NumInferenceSteps = -1;
    FString NegativePrompt;
    FFalAICompletion OnComplete;
    TWeakObjectPtr<UFalAISubsystem> Owner;
    FString ServiceRequestId, StatusURL, ResponseURL, CancelURL;
    FHttpRequestPtr HttpRequest;
    FTSTicker::FDelegateHandle PollTicker;
    bool bPolling = false;
    double StartTime = 0.0;
    bool bFinished = false;
    bool bCancelled = false;
};

namespace FalAIQueue
{
FString BuildEditBody(const FString& Prompt, const std::vector<FString>& ImageUrls, const FString& AspectRatio, int32 BatchCount,
                      int64 Seed);
FString BuildInpaintBody(const FFalAIRequestState& State, const FString& ImageUrl, const FString& MaskUrl);
void SubmitRequest(const std::shared_ptr<FFalAIRequestState>& State, const FString& Body);
/** The "queue_position" of a status reply: a whole number in 0..int32 range, else -1. */
int32 ParseQueuePosition(const FString& StatusReply);
} // namespace FalAIQueue

namespace FalAIImages
{
/** "data:image/png;base64,..." of the image, or empty on failure. Any thread. */
FString EncodePngDataAddress(const FImage& Image);
/** The image in the bytes (format detected from them) as BGRA8 sRGB; false when unreadable. */
bool DecodeImage(const std::vector<uint8>& Bytes, FImage& Out);
} // namespace FalAIImages
