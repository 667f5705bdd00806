// The stamp browser's file-name generator bound to the local text-generation service.

#include "StampBrowser/QKStampTextGenerator.h"

#include "LlamaCppSubsystem.h"
#include "UObject/WeakObjectPtr.h"

namespace
{
// Binds the generator's two callbacks to the local text-generation subsystem through a weak
// reference, so the generator never keeps that service alive. Each request is translated field by
// field into the service's own options, while the user prompt travels beside them as a separate
// argument. If the subsystem cannot be obtained, the generator is returned with neither callback
// assigned.
FLlamaCppRequest ToServiceRequest(const FQKStampTextRequest& Request)
{
    FLlamaCppRequest Options;
    Options.Model = ELlamaCppModel(Request.Model);
    Options.SystemPrompt = Request.SystemPrompt;
    Options.MaxTokens = Request.MaxTokens;
    Options.Temperature = Request.Temperature;
    Options.TopK = Request.TopK;
    Options.TopP = Request.TopP;
    Options.MinP = Request.MinP;
    Options.Seed = Request.Seed;
    Options.ContextSize = Request.ContextSize;
    return Options;
}
} // namespace

FQKStampTextGenerator QK::MakeLocalStampTextGenerator()
{
    FQKStampTextGenerator Generator;
    ULlamaCppSubsystem* Service = ULlamaCppSubsystem::Get();
    if (!Service)
        return Generator;
    TWeakObjectPtr<ULlamaCppSubsystem> WeakService(Service);
    Generator.RequestGenerateText = [WeakService](const FQKStampTextRequest& Request, FQKStampTextCompletion&& OnComplete) {
        ULlamaCppSubsystem* Live = WeakService.Get();
        // OnComplete is not called on this path, so a caller cannot rely on it as the only sign
        // that a request has ended.
        if (!Live)
            return;  // the service is gone: the browser keeps its default name
        Live->RequestGenerateText(Request.UserPrompt, ToServiceRequest(Request),
                                  [Done = std::move(OnComplete)](bool bSuccess, const FString& Text) mutable {
                                      if (Done)
                                          Done(bSuccess, Text);
                                  });
    };
    Generator.SubscribeToDownloads = [WeakService](FMLWeightsDownloadCallback Handler) {
        // The subscription's handle is not kept, so the handler has to stay callable for as long
        // as the service broadcasts.
        if (ULlamaCppSubsystem* Live = WeakService.Get())
            Live->OnWeightsDownloadProgress.AddLambda([Handler](const FMLWeightsDownloadResult& Report) {
                if (Handler)
                    Handler(Report);
            });
    };
    return Generator;
}
