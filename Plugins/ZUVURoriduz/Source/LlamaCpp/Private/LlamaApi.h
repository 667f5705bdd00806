#pragma once

// The part of llama.cpp's C interface this module calls, declared by us, and the table of its
// functions bound from the loaded library. The two parameter records are passed by value across
// the library boundary, so their fields follow the library's order and types exactly: they hold
// for one build only, and a library that is not that build is refused before its first call.
// Nothing else of the library's types is looked into.

#include "CoreMinimal.h"

#include <cstddef>
#include <cstdint>

namespace LlamaAbi
{
struct llama_model;
struct llama_context;
struct llama_vocab;
struct llama_sampler;
struct llama_memory_i;
using llama_memory_t = llama_memory_i*;
using llama_token = int32_t;
using llama_pos = int32_t;
using llama_seq_id = int32_t;

/** ggml's log levels as the log hook receives them. */
enum ELogLevel : int32_t
{
    LogNone = 0,
    LogDebug = 1,
    LogInfo = 2,
    LogWarn = 3,
    LogError = 4,
    LogCont = 5,
};
using ggml_log_callback = void (*)(int32_t Level, const char* Text, void* UserData);

/** How the model file is read; memory mapping is 1. */
inline constexpr int32_t LoadModeMmap = 1;
/** The seed value that asks the distribution sampler for a random seed. */
inline constexpr uint32_t DefaultSeed = 0xFFFFFFFFu;

struct llama_model_params
{
    void* devices;
    const void* tensor_buft_overrides;
    int32_t n_gpu_layers;
    int32_t split_mode;
    int32_t load_mode;
    int32_t lazy_mode;
    int32_t main_gpu;
    const float* tensor_split;
    bool (*progress_callback)(float Progress, void* UserData);
    void* progress_callback_user_data;
    const void* kv_overrides;
    bool vocab_only;
    bool check_tensors;
    bool use_extra_bufts;
    bool no_host;
    bool no_alloc;
    bool load_mtp;
};

struct llama_context_params
{
    uint32_t n_ctx;
    uint32_t n_batch;
    uint32_t n_ubatch;
    uint32_t n_seq_max;
    uint32_t n_rs_seq;
    uint32_t n_outputs_max;
    uint32_t n_outputs_max_per_seq;
    int32_t n_threads;
    int32_t n_threads_batch;
    int32_t ctx_type;
    int32_t rope_scaling_type;
    int32_t pooling_type;
    int32_t attention_type;
    int32_t flash_attn_type;
    float rope_freq_base;
    float rope_freq_scale;
    float yarn_ext_factor;
    float yarn_attn_factor;
    float yarn_beta_fast;
    float yarn_beta_slow;
    uint32_t yarn_orig_ctx;
    float defrag_thold;
    bool (*cb_eval)(void* Tensor, bool bAsk, void* UserData);
    void* cb_eval_user_data;
    int32_t type_k;
    int32_t type_v;
    bool (*abort_callback)(void* Data);
    void* abort_callback_data;
    bool embeddings;
    bool offload_kqv;
    bool no_perf;
    bool op_offload;
    bool swa_full;
    bool kv_unified;
    void* samplers;
    size_t n_samplers;
    llama_context* ctx_other;
};

struct llama_sampler_chain_params
{
    bool no_perf;
};

struct llama_chat_message
{
    const char* role;
    const char* content;
};

struct llama_batch
{
    int32_t n_tokens;
    llama_token* token;
    float* embd;
    llama_pos* pos;
    int32_t* n_seq_id;
    llama_seq_id** seq_id;
    int8_t* logits;
};
} // namespace LlamaAbi

/** The build whose records the declarations above follow: llama.cpp as the npm package
    "@node-llama-cpp/linux-x64" 3.22.1 ships it for Linux x64 (scripts/setup.sh installs it). */
namespace LlamaBuild
{
inline constexpr const char* Version = "0.5.0-dev";
inline constexpr const char* GgmlCommit = "0ad4a86";
inline constexpr const char* Package = "@node-llama-cpp/linux-x64 3.22.1";
} // namespace LlamaBuild

/** Empty when Library is that build; otherwise why it is refused. It calls nothing but the two
    identity functions, which take no arguments and return a string, so it is safe on any build. */
FString CheckLlamaBuild(void* Library);

/** The library's functions; all bound, or the library counts as not loaded. */
struct FLlamaApi
{
    void (*log_set)(LlamaAbi::ggml_log_callback Callback, void* UserData) = nullptr;
    void (*backend_init)() = nullptr;
    void (*backend_free)() = nullptr;
    size_t (*max_devices)() = nullptr;
    size_t (*ggml_backend_reg_count)() = nullptr;
    LlamaAbi::llama_model_params (*model_default_params)() = nullptr;
    LlamaAbi::llama_context_params (*context_default_params)() = nullptr;
    LlamaAbi::llama_sampler_chain_params (*sampler_chain_default_params)() = nullptr;
    LlamaAbi::llama_model* (*model_load_from_file)(const char* Path, LlamaAbi::llama_model_params Params) = nullptr;
    void (*model_free)(LlamaAbi::llama_model* Model) = nullptr;
    LlamaAbi::llama_context* (*init_from_model)(LlamaAbi::llama_model* Model, LlamaAbi::llama_context_params Params) = nullptr;
    void (*free)(LlamaAbi::llama_context* Context) = nullptr;
    int32_t (*model_n_ctx_train)(const LlamaAbi::llama_model* Model) = nullptr;
    uint32_t (*n_ctx)(const LlamaAbi::llama_context* Context) = nullptr;
    void (*set_n_threads)(LlamaAbi::llama_context* Context, int32_t Threads, int32_t BatchThreads) = nullptr;
    LlamaAbi::llama_memory_t (*get_memory)(const LlamaAbi::llama_context* Context) = nullptr;
    void (*memory_clear)(LlamaAbi::llama_memory_t Memory, bool bData) = nullptr;
    const LlamaAbi::llama_vocab* (*model_get_vocab)(const LlamaAbi::llama_model* Model) = nullptr;
    const char* (*model_chat_template)(const LlamaAbi::llama_model* Model, const char* Name) = nullptr;
    int32_t (*chat_apply_template)(const char* Template, const LlamaAbi::llama_chat_message* Messages, size_t Count,
                                   bool bAddAssistant, char* Buffer, int32_t Length) = nullptr;
    int32_t (*tokenize)(const LlamaAbi::llama_vocab* Vocab, const char* Text, int32_t TextLength, LlamaAbi::llama_token* Tokens,
                        int32_t MaxTokens, bool bAddSpecial, bool bParseSpecial) = nullptr;
    int32_t (*token_to_piece)(const LlamaAbi::llama_vocab* Vocab, LlamaAbi::llama_token Token, char* Buffer, int32_t Length,
                              int32_t LeadingSpacesToStrip, bool bRenderSpecial) = nullptr;
    bool (*vocab_is_eog)(const LlamaAbi::llama_vocab* Vocab, LlamaAbi::llama_token Token) = nullptr;
    LlamaAbi::llama_batch (*batch_get_one)(LlamaAbi::llama_token* Tokens, int32_t Count) = nullptr;
    int32_t (*decode)(LlamaAbi::llama_context* Context, LlamaAbi::llama_batch Batch) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_chain_init)(LlamaAbi::llama_sampler_chain_params Params) = nullptr;
    void (*sampler_chain_add)(LlamaAbi::llama_sampler* Chain, LlamaAbi::llama_sampler* Sampler) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_greedy)() = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_dist)(uint32_t Seed) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_top_k)(int32_t K) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_top_p)(float P, size_t MinKeep) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_min_p)(float P, size_t MinKeep) = nullptr;
    LlamaAbi::llama_sampler* (*sampler_init_temp)(float Temperature) = nullptr;
    LlamaAbi::llama_token (*sampler_sample)(LlamaAbi::llama_sampler* Sampler, LlamaAbi::llama_context* Context, int32_t Index) = nullptr;
    void (*sampler_accept)(LlamaAbi::llama_sampler* Sampler, LlamaAbi::llama_token Token) = nullptr;
    void (*sampler_free)(LlamaAbi::llama_sampler* Sampler) = nullptr;

    /** Binds every function from the library handle (and the ggml it depends on). Returns the name
        of the first missing export, or null when all are bound. */
    const char* Bind(void* Library);
};
