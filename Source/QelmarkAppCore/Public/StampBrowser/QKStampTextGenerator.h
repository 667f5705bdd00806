#pragma once

// FQKStampTextGenerator: how the stamp browser reaches a local text generator to turn an image prompt
// into a short file name. The browser only describes the request (the options below mirror those of
// the local text-generation service); whoever owns a text generator binds these calls to it. Unbound
// calls mean "no text generator": the browser then proposes no name and falls back on its default.
// Game thread only; the completion runs once, on the game thread, never inside the request call.

#include "CoreMinimal.h"
#include "MLWeightsDownloadTypes.h"
#include "Templates/Function.h"

#include <functional>

/** One text request, with the options the browser asks for. */
struct FQKStampTextRequest
{
    FString UserPrompt;
    int32 Model = 0;
    FString SystemPrompt;
    int32 MaxTokens = 64;
    float Temperature = 0.0f;
    int32 TopK = 40;
    float TopP = 0.95f;
    float MinP = 0.05f;
    int64 Seed = -1;
    int32 ContextSize = 4096;
};

using FQKStampTextCompletion = TUniqueFunction<void(bool bSuccess, const FString& Text)>;

struct FQKStampTextGenerator
{
    /** Queues the request; the completion runs later on the game thread. */
    std::function<void(const FQKStampTextRequest& Request, FQKStampTextCompletion&& OnComplete)> RequestGenerateText;
    /** Routes the generator's weights-download reports to Handler (nothing when left empty). */
    std::function<void(FMLWeightsDownloadCallback Handler)> SubscribeToDownloads;

    bool IsBound() const { return bool(RequestGenerateText); }
};

namespace QK
{
/** The application's generator: the local text-generation service, request for request. Unbound
    calls (no request made) when that service is not running. */
FQKStampTextGenerator MakeLocalStampTextGenerator();
} // namespace QK
