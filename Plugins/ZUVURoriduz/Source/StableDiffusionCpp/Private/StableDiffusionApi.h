#pragma once

// The table of the stable-diffusion library's functions, bound by export name from the loaded
// library. ggml's registry count is looked up through the library too (it links ggml).

#include "StableDiffusionAbi.h"

struct FStableDiffusionApi
{
    sd_set_log_callback_fn set_log_callback = nullptr;
    sd_version_fn version = nullptr;
    sd_ctx_params_init_fn ctx_params_init = nullptr;
    new_sd_ctx_fn new_ctx = nullptr;
    free_sd_ctx_fn free_ctx = nullptr;
    sd_img_gen_params_init_fn img_gen_params_init = nullptr;
    generate_image_fn generate = nullptr;
    /** May be null: a build that hides ggml's symbols still works, it just reports no count. */
    ggml_backend_reg_count_fn ggml_backend_reg_count = nullptr;

    /** Binds every function; the name of the first missing export, or null when all are there. */
    const char* Bind(void* Library);
};
