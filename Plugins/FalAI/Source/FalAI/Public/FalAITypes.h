#pragma once

// The hosted image-generation client's values: the models and what they can do, the options of
// an image edit and of an inpaint, the stages a request reports, and the completion callback.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "UObject/ObjectMacros.h"

#include <functional>
#include <vector>

class UEnum;

enum class EFalAIModel : uint8
{
    NanoBananaPro = 0,
    NanoBananaProEdit = 1,
    NanoBanana2 = 2,
    NanoBanana2Edit = 3,
    QwenImageEditInpaint = 4,
    BriaGenFill = 5,
    FluxProFill = 6,
};
DECLARE_ENUM(EFalAIModel);

struct FFalAIModelInfo
{
    std::vector<int32> Sizes;
    int32 DefaultSize = 1024;
    std::vector<FString> AspectRatios;
    FString DefaultAspectRatio = "1:1";
    bool bSupportsImgEdit = false;
    bool bSupportsInpaint = false;
    FString ModelPath;
};

struct FFalAIRequest
{
    EFalAIModel Model = EFalAIModel::NanoBananaProEdit;
    int32 Width = 0;
    int32 Height = 0;
    int64 Seed = -1;
    int32 BatchCount = 1;
    FString AspectRatio;
};

struct FFalAIInpaintRequest
{
    EFalAIModel Model = EFalAIModel::BriaGenFill;
    int64 Seed = -1;
    int32 BatchCount = 1;
    float Strength = -1.0f;
    float GuidanceScale = -1.0f;
    int32 NumInferenceSteps = -1;
    FString NegativePrompt;
};

enum class EFalAIRequestKind : uint8
{
    ImageEdit = 1,
    Inpaint = 2,
};

enum class EFalAIRequestStatus : uint8
{
    Submitting = 0,
    InQueue = 1,
    InProgress = 2,
    FetchingResult = 3,
    Completed = 4,
    Failed = 5,
    Cancelled = 6,
};
DECLARE_ENUM(EFalAIRequestStatus);

struct FFalAIRequestUpdate
{
    EFalAIRequestStatus Status = EFalAIRequestStatus::Submitting;
    int32 RequestId = 0;
    FString ServiceRequestId;
    FString Message;
    int32 QueuePosition = -1;
};

/** Called at most once, on the game thread: success with the result (BGRA8, sRGB), or failure
    with an empty image. */
using FFalAICompletion = std::function<void(bool bSuccess, const FImage& Image)>;
