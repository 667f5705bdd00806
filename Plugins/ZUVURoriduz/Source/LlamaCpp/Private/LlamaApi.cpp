// Checking the library's build, and binding the function table by export name.

#include "LlamaApi.h"

#include "HAL/PlatformDynamicLibrary.h"

namespace
{
// Looks up exports by their plain C names and casts each address to the type of the slot or
// identity function that receives it. No cast is checked: a record or signature from another build
// would bind just as well, so the module compares the build first and binds only after a match.
// Both steps answer with text the module logs before it frees the library; an empty string or a
// null pointer means success.
template <typename TFunction>
bool BindOne(void* Library, TFunction& Slot, const char* Name)
{
    Slot = reinterpret_cast<TFunction>(FPlatformDynamicLibrary::GetDllExport(Library, Name));
    return Slot != nullptr;
}
} // namespace

FString CheckLlamaBuild(void* Library)
{
    using FIdentity = const char* (*)();
    const auto Version = reinterpret_cast<FIdentity>(FPlatformDynamicLibrary::GetDllExport(Library, "llama_version"));
    const auto Commit = reinterpret_cast<FIdentity>(FPlatformDynamicLibrary::GetDllExport(Library, "ggml_commit"));
    // A library that lacks either export gives null here instead of a call through a null pointer,
    // and a null answer from the function itself is handled the same way.
    const char* const LibraryVersion = Version ? Version() : nullptr;
    const char* const LibraryCommit = Commit ? Commit() : nullptr;
    // Both must match: "0.5.0-dev" on a commit other than "0ad4a86" is refused. Wrapping the left
    // side in FString compares the text, where two plain pointers would compare addresses; the
    // null checks must come before it.
    if (LibraryVersion && LibraryCommit && FString(LibraryVersion) == LlamaBuild::Version && FString(LibraryCommit) == LlamaBuild::GgmlCommit)
        return FString();
    const FString Found = LibraryVersion && LibraryCommit
                              ? FString::Printf("llama.cpp %s on ggml commit %s", LibraryVersion, LibraryCommit)
                              : FString("a llama.cpp that does not say which build it is");
    return FString::Printf("the library is %s, but this program is built for llama.cpp %s on ggml commit %s (the npm package %s, "
                           "which scripts/setup.sh installs); another build's parameter records differ, so it is not used",
                           Found.c_str(), LlamaBuild::Version, LlamaBuild::GgmlCommit, LlamaBuild::Package);
}

const char* FLlamaApi::Bind(void* Library)
{
// A macro, because its return has to leave Bind itself. A miss resets the whole table: if
// "llama_decode" is absent, the slots bound before it become null again, so callers find either a
// full table or an empty one. The returned name is a literal of this module and outlives the
// library.
#define LLAMA_BIND(Slot, Name)                 \
    if (!BindOne(Library, Slot, Name))         \
    {                                          \
        *this = FLlamaApi();                   \
        return Name;                           \
    }
    // The order only decides which missing name is reported first. A new slot in FLlamaApi needs
    // its line here as well; without one it stays null and Bind still reports success.
    LLAMA_BIND(log_set, "llama_log_set")
    LLAMA_BIND(backend_init, "llama_backend_init")
    LLAMA_BIND(backend_free, "llama_backend_free")
    LLAMA_BIND(max_devices, "llama_max_devices")
    LLAMA_BIND(ggml_backend_reg_count, "ggml_backend_reg_count")
    LLAMA_BIND(model_default_params, "llama_model_default_params")
    LLAMA_BIND(context_default_params, "llama_context_default_params")
    LLAMA_BIND(sampler_chain_default_params, "llama_sampler_chain_default_params")
    LLAMA_BIND(model_load_from_file, "llama_model_load_from_file")
    LLAMA_BIND(model_free, "llama_model_free")
    LLAMA_BIND(init_from_model, "llama_init_from_model")
    LLAMA_BIND(free, "llama_free")
    LLAMA_BIND(model_n_ctx_train, "llama_model_n_ctx_train")
    LLAMA_BIND(n_ctx, "llama_n_ctx")
    LLAMA_BIND(set_n_threads, "llama_set_n_threads")
    LLAMA_BIND(get_memory, "llama_get_memory")
    LLAMA_BIND(memory_clear, "llama_memory_clear")
    LLAMA_BIND(model_get_vocab, "llama_model_get_vocab")
    LLAMA_BIND(model_chat_template, "llama_model_chat_template")
    LLAMA_BIND(chat_apply_template, "llama_chat_apply_template")
    LLAMA_BIND(tokenize, "llama_tokenize")
    LLAMA_BIND(token_to_piece, "llama_token_to_piece")
    LLAMA_BIND(vocab_is_eog, "llama_vocab_is_eog")
    LLAMA_BIND(batch_get_one, "llama_batch_get_one")
    LLAMA_BIND(decode, "llama_decode")
    LLAMA_BIND(sampler_chain_init, "llama_sampler_chain_init")
    LLAMA_BIND(sampler_chain_add, "llama_sampler_chain_add")
    LLAMA_BIND(sampler_init_greedy, "llama_sampler_init_greedy")
    LLAMA_BIND(sampler_init_dist, "llama_sampler_init_dist")
    LLAMA_BIND(sampler_init_top_k, "llama_sampler_init_top_k")
    LLAMA_BIND(sampler_init_top_p, "llama_sampler_init_top_p")
    LLAMA_BIND(sampler_init_min_p, "llama_sampler_init_min_p")
    LLAMA_BIND(sampler_init_temp, "llama_sampler_init_temp")
    LLAMA_BIND(sampler_sample, "llama_sampler_sample")
    LLAMA_BIND(sampler_accept, "llama_sampler_accept")
    LLAMA_BIND(sampler_free, "llama_sampler_free")
#undef LLAMA_BIND
    return nullptr;
}
