// Local text generation on the worker: loading the model once, formatting the chat, tokenizing,
// decoding the prompt in one batch and sampling token by token until an end-of-generation token,
// the token limit or a stop request.

#include "LlamaCppWorker.h"

#include "LlamaApi.h"
#include "LlamaCppModels.h"
#include "LlamaCppModule.h"
#include "LlamaCppSubsystem.h"

#include "InferenceThreads.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <atomic>
#include <vector>

using namespace LlamaAbi;

namespace
{
constexpr int32 DefaultContextSize = 4096;

int32 EffectiveContextSize(int32 ContextSize)
{
    return ContextSize > 0 ? ContextSize : DefaultContextSize;
}

/** The sampler chain the options describe; the caller frees it. */
llama_sampler* BuildSampler(const FLlamaApi& Api, const FLlamaCppRequest& Options)
{
    llama_sampler_chain_params Params = Api.sampler_chain_default_params();
    Params.no_perf = true;
    llama_sampler* Chain = Api.sampler_chain_init(Params);
    if (Options.Temperature <= 0.0f)
    {
        Api.sampler_chain_add(Chain, Api.sampler_init_greedy());
        return Chain;
    }
    if (Options.TopK > 0)
        Api.sampler_chain_add(Chain, Api.sampler_init_top_k(Options.TopK));
    if (Options.MinP > 0.0f && Options.MinP < 1.0f)
        Api.sampler_chain_add(Chain, Api.sampler_init_min_p(Options.MinP, 1));
    if (Options.TopP > 0.0f && Options.TopP < 1.0f)
        Api.sampler_chain_add(Chain, Api.sampler_init_top_p(Options.TopP, 1));
    Api.sampler_chain_add(Chain, Api.sampler_init_temp(Options.Temperature));
    const uint32 Seed = Options.Seed < 0 ? DefaultSeed : uint32(uint64(Options.Seed) & 0xFFFFFFFFu);
    Api.sampler_chain_add(Chain, Api.sampler_init_dist(Seed));
    return Chain;
}

/** The prompt's tokens, special tokens added and parsed; empty (after logging why) on failure. */
std::vector<llama_token> Tokenize(const FLlamaApi& Api, const llama_vocab* Vocab, const FString& Prompt)
{
    const int32 Length = int32(std::min<size_t>(Prompt.size(), size_t(INT32_MAX)));
    const int32 Count = -Api.tokenize(Vocab, Prompt.data(), Length, nullptr, 0, true, true);
    if (Count <= 0)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_tokenize probe failed");
        return {};
    }
    std::vector<llama_token> Tokens(static_cast<size_t>(Count));
    const int32 Written = Api.tokenize(Vocab, Prompt.data(), Length, Tokens.data(), Count, true, true);
    if (Written <= 0)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_tokenize failed");
        return {};
    }
    Tokens.resize(size_t(Written));
    return Tokens;
}

/** The most tokens one decode call takes; the library aborts the process on a larger batch. */
uint32 BatchSize(int32 ContextTokens)
{
    return std::min<uint32>(uint32(std::max(ContextTokens, 1)), 512);
}

/** Decodes the prompt in batches the context accepts; a stop ends it between (and inside) batches. */
bool DecodePrompt(const FLlamaApi& Api, llama_context* Context, std::vector<llama_token>& Tokens, uint32 Batch,
                  const std::atomic<bool>& bStopping)
{
    for (size_t First = 0; First < Tokens.size() && !bStopping; First += Batch)
    {
        const int32 Count = int32(std::min<size_t>(Batch, Tokens.size() - First));
        if (Api.decode(Context, Api.batch_get_one(Tokens.data() + First, Count)) != 0)
        {
            if (!bStopping)
                UE_LOG(LogLlamaCppSubsystem, Error, "llama_decode (prompt) failed");
            return false;
        }
    }
    return !bStopping;
}

/** The library asks between the steps of a computation; true abandons it. */
bool AbortWhenStopping(void* Stopping)
{
    return static_cast<const std::atomic<bool>*>(Stopping)->load();
}

/** Appends the token's text; special tokens are not rendered. */
void AppendPiece(const FLlamaApi& Api, const llama_vocab* Vocab, llama_token Token, std::vector<char>& Piece, FString& Text)
{
    int32 Size = Api.token_to_piece(Vocab, Token, Piece.data(), int32(Piece.size()), 0, false);
    if (Size < 0)
    {
        Piece.resize(size_t(-Size));
        Size = Api.token_to_piece(Vocab, Token, Piece.data(), int32(Piece.size()), 0, false);
    }
    if (Size <= 0)
        return;
    size_t Bytes = std::min(size_t(Size), Piece.size());
    if (Piece[Bytes - 1] == '\0')
        --Bytes;
    Text.append(Piece.data(), Bytes);
}
} // namespace

FLlamaCppWorker::FLlamaCppWorker(FWeightsProgressBroadcast Broadcast)
    : TInferenceWorker<FLlamaCppJob>(LogLlamaCppSubsystem, std::move(Broadcast))
{
}

FLlamaCppWorker::~FLlamaCppWorker()
{
    FreeModel();
}

const FLlamaApi* FLlamaCppWorker::LoadedApi()
{
    const FLlamaCppModule* Module = FLlamaCppModule::GetLoaded();
    return Module && Module->IsNativeLoaded() ? &Module->Api() : nullptr;
}

void FLlamaCppWorker::RunJob(FLlamaCppJob& Job)
{
    FString Text;
    const bool bSuccess = GenerateText(Job, Text);
    FinishJob();
    // A job cut short by shut-down still reports, once, that it did not finish.
    if (IsStopRequested() || !bSuccess)
        PostCompletion(std::move(Job.OnComplete), false, FString());
    else
        PostCompletion(std::move(Job.OnComplete), true, std::move(Text));
}

void FLlamaCppWorker::FreeModel()
{
    // The functions the model was made with: while the module shuts down it no longer counts as
    // loaded, yet its library is still there for this (the module stops the worker before it
    // clears the table; a cleared table means the library is gone and nothing can be freed).
    if (ModelApi && ModelApi->free && Context)
        ModelApi->free(Context);
    if (ModelApi && ModelApi->model_free && Model)
        ModelApi->model_free(Model);
    ModelApi = nullptr;
    Context = nullptr;
    Model = nullptr;
    LoadedModel.reset();
    bLoadFailed = false;
    LoadedContextSize = 0;
}

bool FLlamaCppWorker::EnsureModel(ELlamaCppModel RequestedModel, int32 ContextSize)
{
    if (Context)
    {
        if (Model && LoadedModel == RequestedModel && LoadedContextSize == ContextSize)
            return true;
        FreeModel();
    }
    else if (Model)
        FreeModel();
    if (bLoadFailed && LoadedModel == RequestedModel && LoadedContextSize == ContextSize)
        return false;

    const std::optional<FMLWeightFile> File = FindLlamaCppModelFile(RequestedModel);
    if (!File || !WaitForWeights({*File}))
    {
        // Not remembered as a failed load: the next job tries the download again. A wait ended by
        // shut-down is no download failure.
        if (!IsStopRequested())
            UE_LOG(LogLlamaCppSubsystem, Error, "weights download failed for model %d", int32(RequestedModel));
        return false;
    }
    const FString Path = UMLWeightsDownloaderSubsystem::GetWeightFilePath(File->FileName);
    const FLlamaApi* Api = LoadedApi();
    bool bLoaded = false;
    if (!FPaths::FileExists(Path))
        UE_LOG(LogLlamaCppSubsystem, Error, "expected weight file missing after download: %s", Path.c_str());
    else if (Api)
        bLoaded = LoadModel(*Api, Path, ContextSize);
    if (!bLoaded)
    {
        bLoadFailed = true;
        LoadedModel = RequestedModel;
        LoadedContextSize = ContextSize;
        return false;
    }
    LoadedModel = RequestedModel;
    bLoadFailed = false;
    return true;
}

bool FLlamaCppWorker::LoadModel(const FLlamaApi& Api, const FString& Path, int32 ContextSize)
{
    llama_model_params ModelParams = Api.model_default_params();
    ModelParams.n_gpu_layers = 0;
    ModelParams.load_mode = LoadModeMmap;
    ModelParams.check_tensors = false;
    llama_model* Loaded = Api.model_load_from_file(Path.c_str(), ModelParams);
    if (!Loaded)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_model_load_from_file failed for %s", Path.c_str());
        return false;
    }
    llama_context_params ContextParams = Api.context_default_params();
    const int32 TrainContext = Api.model_n_ctx_train(Loaded);
    const uint32 NCtx = ContextSize > 0 ? uint32(ContextSize) : uint32(std::clamp(TrainContext, 1, DefaultContextSize));
    ContextParams.n_ctx = NCtx;
    ContextParams.n_batch = BatchSize(int32(NCtx));
    ContextParams.n_ubatch = ContextParams.n_batch;
    ContextParams.n_threads = InferenceThreadCount();
    ContextParams.n_threads_batch = ContextParams.n_threads;
    // A shut-down must not wait for a long prompt's decode: the library polls this between steps.
    ContextParams.abort_callback = &AbortWhenStopping;
    ContextParams.abort_callback_data = const_cast<std::atomic<bool>*>(&StopFlag());
    llama_context* Created = Api.init_from_model(Loaded, ContextParams);
    if (!Created)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_init_from_model failed");
        Api.model_free(Loaded);
        return false;
    }
    ModelApi = &Api;
    Model = Loaded;
    Context = Created;
    LoadedContextSize = int32(NCtx);
    return true;
}

bool FLlamaCppWorker::BuildChatPrompt(const FString& SystemPrompt, const FString& UserPrompt, FString& Prompt)
{
    const FLlamaApi* Api = LoadedApi();
    if (!Api || !Model)
        return false;
    std::vector<llama_chat_message> Messages;
    if (!SystemPrompt.empty())
        Messages.push_back({"system", SystemPrompt.c_str()});
    Messages.push_back({"user", UserPrompt.c_str()});

    const char* Template = Api->model_chat_template(Model, nullptr);
    if (!Template)
    {
        UE_LOG(LogLlamaCppSubsystem, Warning, "Model has no chat template; falling back to raw user prompt");
        Prompt = UserPrompt;
        return true;
    }
    std::vector<char> Buffer(1024);
    int32 Size = Api->chat_apply_template(Template, Messages.data(), Messages.size(), true, Buffer.data(), int32(Buffer.size()));
    if (Size < 0)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_chat_apply_template failed");
        return false;
    }
    if (size_t(Size) > Buffer.size())
    {
        Buffer.resize(size_t(Size));
        Size = Api->chat_apply_template(Template, Messages.data(), Messages.size(), true, Buffer.data(), int32(Buffer.size()));
        if (Size < 0)
        {
            UE_LOG(LogLlamaCppSubsystem, Error, "llama_chat_apply_template failed (resized)");
            return false;
        }
    }
    size_t Bytes = std::min(size_t(Size), Buffer.size());
    if (Bytes > 0 && Buffer[Bytes - 1] == '\0')
        --Bytes;
    Prompt.assign(Buffer.data(), Bytes);
    return true;
}

bool FLlamaCppWorker::GenerateText(const FLlamaCppJob& Job, FString& Text)
{
    const FLlamaApi* Api = LoadedApi();
    if (!Api)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "Native library not loaded");
        return false;
    }
    if (!EnsureModel(Job.Options.Model, EffectiveContextSize(Job.Options.ContextSize)))
        return false;
    Api->memory_clear(Api->get_memory(Context), true);
    // Chosen per request: what the machine can spare changes while the model stays loaded.
    const int32 Threads = InferenceThreadCount();
    Api->set_n_threads(Context, Threads, Threads);
    const llama_vocab* Vocab = Api->model_get_vocab(Model);
    if (!Vocab)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "llama_model_get_vocab returned null");
        return false;
    }
    FString Prompt;
    if (!BuildChatPrompt(Job.Options.SystemPrompt, Job.UserPrompt, Prompt))
        return false;
    std::vector<llama_token> Tokens = Tokenize(*Api, Vocab, Prompt);
    if (Tokens.empty())
        return false;

    const int32 ContextTokens = int32(Api->n_ctx(Context));
    if (int32(Tokens.size()) + 4 >= ContextTokens)
    {
        UE_LOG(LogLlamaCppSubsystem, Error, "prompt too long for the context (%d tokens, context %d)", int32(Tokens.size()), ContextTokens);
        return false;
    }
    if (!DecodePrompt(*Api, Context, Tokens, BatchSize(ContextTokens), StopFlag()))
        return false;
    llama_sampler* Sampler = BuildSampler(*Api, Job.Options);
    const int32 Room = std::max(ContextTokens - int32(Tokens.size()) - 4, 1);
    const int32 Limit = std::min(std::max(Job.Options.MaxTokens, 1), Room);

    FString Output;
    std::vector<char> Piece(256);
    for (int32 Count = 0; Count < Limit && !IsStopRequested();)
    {
        llama_token Token = Api->sampler_sample(Sampler, Context, -1);
        if (Api->vocab_is_eog(Vocab, Token))
            break;
        AppendPiece(*Api, Vocab, Token, Piece, Output);
        Api->sampler_accept(Sampler, Token);
        if (Api->decode(Context, Api->batch_get_one(&Token, 1)) != 0)
        {
            if (IsStopRequested())
                break;
            UE_LOG(LogLlamaCppSubsystem, Error, "llama_decode (step) failed at token %d", Count);
            break;
        }
        ++Count;
    }
    Api->sampler_free(Sampler);
    if (IsStopRequested())
        return false;
    Text = std::move(Output);
    UE_LOG(LogLlamaCppSubsystem, Log, "Generated response (%d chars, model=%d) on %d thread(s)", int32(Text.size()),
           int32(Job.Options.Model), Threads);
    return true;
}
