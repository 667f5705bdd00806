#pragma once

// FLlamaCppWorker: the worker of local text generation. It owns the loaded model and its context,
// which only this thread touches, keeps them between jobs, and does not retry a load that failed
// for the same model and context size.

#include "InferenceWorker.h"
#include "LlamaCppJob.h"

#include <optional>

struct FLlamaApi;
namespace LlamaAbi
{
struct llama_model;
struct llama_context;
} // namespace LlamaAbi

class FLlamaCppWorker : public TInferenceWorker<FLlamaCppJob>
{
public:
    explicit FLlamaCppWorker(FWeightsProgressBroadcast Broadcast);
    ~FLlamaCppWorker() override;

    bool EnsureModel(ELlamaCppModel Model, int32 ContextSize);
    void FreeModel();
    bool BuildChatPrompt(const FString& SystemPrompt, const FString& UserPrompt, FString& Prompt);
    bool GenerateText(const FLlamaCppJob& Job, FString& Text);

protected:
    void RunJob(FLlamaCppJob& Job) override;
    void FreeNativeState() override { FreeModel(); }

private:
    /** The library's functions, or null when the module or its library is not loaded. */
    static const FLlamaApi* LoadedApi();
    bool LoadModel(const FLlamaApi& Api, const FString& Path, int32 ContextSize);

    const FLlamaApi* ModelApi = nullptr;
    LlamaAbi::llama_model* Model = nullptr;
    LlamaAbi::llama_context* Context = nullptr;
    std::optional<ELlamaCppModel> LoadedModel;
    int32 LoadedContextSize = 0;
    bool bLoadFailed = false;
};
