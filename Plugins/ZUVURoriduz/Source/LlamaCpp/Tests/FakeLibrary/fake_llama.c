/* A stand-in for another build of llama.cpp: every function the module binds is exported, and
   each one ends the process when called, so a test that survives shows the module refused the
   library before its first call. The build's identity is what FAKE_LLAMA_VERSION and
   FAKE_GGML_COMMIT say; without them it has none. */
#include <stdlib.h>

#define FAKE_EXPORT(Name) void Name(void) { abort(); }
FAKE_EXPORT(llama_log_set)
FAKE_EXPORT(llama_backend_init)
FAKE_EXPORT(llama_backend_free)
FAKE_EXPORT(llama_max_devices)
FAKE_EXPORT(ggml_backend_reg_count)
FAKE_EXPORT(llama_model_default_params)
FAKE_EXPORT(llama_context_default_params)
FAKE_EXPORT(llama_sampler_chain_default_params)
FAKE_EXPORT(llama_model_load_from_file)
FAKE_EXPORT(llama_model_free)
FAKE_EXPORT(llama_init_from_model)
FAKE_EXPORT(llama_free)
FAKE_EXPORT(llama_model_n_ctx_train)
FAKE_EXPORT(llama_n_ctx)
FAKE_EXPORT(llama_set_n_threads)
FAKE_EXPORT(llama_get_memory)
FAKE_EXPORT(llama_memory_clear)
FAKE_EXPORT(llama_model_get_vocab)
FAKE_EXPORT(llama_model_chat_template)
FAKE_EXPORT(llama_chat_apply_template)
FAKE_EXPORT(llama_tokenize)
FAKE_EXPORT(llama_token_to_piece)
FAKE_EXPORT(llama_vocab_is_eog)
FAKE_EXPORT(llama_batch_get_one)
FAKE_EXPORT(llama_decode)
FAKE_EXPORT(llama_sampler_chain_init)
FAKE_EXPORT(llama_sampler_chain_add)
FAKE_EXPORT(llama_sampler_init_greedy)
FAKE_EXPORT(llama_sampler_init_dist)
FAKE_EXPORT(llama_sampler_init_top_k)
FAKE_EXPORT(llama_sampler_init_top_p)
FAKE_EXPORT(llama_sampler_init_min_p)
FAKE_EXPORT(llama_sampler_init_temp)
FAKE_EXPORT(llama_sampler_sample)
FAKE_EXPORT(llama_sampler_accept)
FAKE_EXPORT(llama_sampler_free)

#ifdef FAKE_LLAMA_VERSION
const char* llama_version(void) { return FAKE_LLAMA_VERSION; }
const char* ggml_commit(void) { return FAKE_GGML_COMMIT; }
#endif
