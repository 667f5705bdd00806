#ifndef QELMARK_STABLE_DIFFUSION_ABI_H
#define QELMARK_STABLE_DIFFUSION_ABI_H

/* The part of the stable-diffusion library's C interface this module calls, declared by us for the
   library build the module targets. The records cross the library boundary, so their fields are in
   the library's order and of its types; plain C, so a stand-in library can be built on it too. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sd_ctx_t sd_ctx_t;

/* An image the library reads or returns: rows of width pixels of channel bytes, no padding. */
typedef struct
{
    uint32_t width;
    uint32_t height;
    uint32_t channel;
    uint8_t* data;
} sd_image_t;

typedef struct
{
    const char* model_path;
    const char* clip_l_path;
    const char* t5xxl_path;
    const char* llm_path;
    const char* diffusion_model_path;
    const char* vae_path;
    int32_t n_threads;
    bool free_params_immediately;
    bool vae_decode_only;
    bool offload_params_to_cpu;
    bool keep_clip_on_cpu;
    bool diffusion_flash_attn;
} sd_ctx_params_t;

typedef struct
{
    const char* prompt;
    const char* negative_prompt;
    sd_image_t init_image;
    sd_image_t* ref_images;
    int32_t ref_images_count;
    bool auto_resize_ref_image;
    sd_image_t mask_image;
    int32_t width;
    int32_t height;
    float txt_cfg;
    float distilled_guidance;
    int32_t sample_method;
    int32_t sample_steps;
    float strength;
    int64_t seed;
    int32_t batch_count;
} sd_img_gen_params_t;

/* Levels the log hook receives. */
enum
{
    SD_LOG_DEBUG = 0,
    SD_LOG_INFO = 1,
    SD_LOG_WARN = 2,
    SD_LOG_ERROR = 3
};
typedef void (*sd_log_cb_t)(int32_t level, const char* text, void* data);

typedef void (*sd_set_log_callback_fn)(sd_log_cb_t callback, void* data);
typedef const char* (*sd_version_fn)(void);
typedef void (*sd_ctx_params_init_fn)(sd_ctx_params_t* params);
typedef sd_ctx_t* (*new_sd_ctx_fn)(const sd_ctx_params_t* params);
typedef void (*free_sd_ctx_fn)(sd_ctx_t* ctx);
typedef void (*sd_img_gen_params_init_fn)(sd_img_gen_params_t* params);
/* batch_count images; the caller frees each data buffer and the array with free(). */
typedef sd_image_t* (*generate_image_fn)(sd_ctx_t* ctx, const sd_img_gen_params_t* params);
typedef size_t (*ggml_backend_reg_count_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
