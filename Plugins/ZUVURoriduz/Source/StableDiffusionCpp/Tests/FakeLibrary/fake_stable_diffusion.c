/* A stand-in for the stable-diffusion library with the exports the image service binds. It makes
   images a test can check: text to image gives a gradient (red along x, green along y, blue the
   low byte of the seed); an edit gives the reference image, sampled to the output size, with red
   and blue inverted; an inpaint gives the initial image with pure green where the mask is set.
   A few extra exports let the test steer it and read what the service passed. */

#include "StableDiffusionAbi.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The service sees only a pointer to this. The id numbers the contexts from 1 since the last
   reset. */
struct sd_ctx_t
{
    int id;
};

static sd_log_cb_t log_callback;
static void* log_data;
static atomic_int contexts_created;
/* The counters and switches are atomic because a test sets and reads them while the service's
   worker thread is inside the library. The last_ records are plain, so a test should read them
   when no job is running. */
static atomic_int contexts_freed;
static atomic_int result_channels = 3;
static atomic_int return_null;
static atomic_int delay_ms;
static sd_ctx_params_t last_ctx_params;
static char last_model_path[1024];
static char last_diffusion_path[1024];
static sd_img_gen_params_t last_gen_params;

void sd_set_log_callback(sd_log_cb_t callback, void* data)
{
    log_callback = callback;
    log_data = data;
}

const char* sd_version(void)
{
    return "fake-1.0";
}

size_t ggml_backend_reg_count(void)
{
    return 1;
}

void sd_ctx_params_init(sd_ctx_params_t* params)
{
    /* Leaves the paths null, which is how new_sd_ctx tells an unfilled slot. */
    memset(params, 0, sizeof(*params));
    /* Starts as true so that a test can see the service turn it off. */
    params->free_params_immediately = true;
}

/* Reads at most 15 bytes, so a longer text never matches. A null path or a file that cannot be
   opened counts as no match, not as an error. */
static int file_starts_with(const char* path, const char* text)
{
    char head[16] = {0};
    FILE* file = path ? fopen(path, "rb") : NULL;
    if (!file)
        return 0;
    size_t read = fread(head, 1, sizeof(head) - 1, file);
    fclose(file);
    return read >= strlen(text) && memcmp(head, text, strlen(text)) == 0;
}

/* The target must hold 1024 bytes; a longer path is cut and a null one becomes an empty string. */
static void copy_path(char* target, const char* path)
{
    snprintf(target, 1024, "%s", path ? path : "");
}

sd_ctx_t* new_sd_ctx(const sd_ctx_params_t* params)
{
    last_ctx_params = *params;
    /* The struct copy above holds only pointers, which die with the caller's strings, so the two
       paths a test reads later are copied as text. */
    copy_path(last_model_path, params->model_path);
    copy_path(last_diffusion_path, params->diffusion_model_path);
    const char* main_path = params->model_path ? params->model_path : params->diffusion_model_path;
    /* A weight file that begins with "corrupt" makes the load fail. The parameters are already
       recorded by then, but no context is counted. */
    if (file_starts_with(main_path, "corrupt"))
        return NULL;
    sd_ctx_t* ctx = malloc(sizeof(sd_ctx_t));
    /* The fetch returns the count before the addition, hence the 1 added for the id. */
    ctx->id = atomic_fetch_add(&contexts_created, 1) + 1;
    return ctx;
}

void free_sd_ctx(sd_ctx_t* ctx)
{
    /* Null is not counted, so created minus freed is the number of live contexts. */
    if (!ctx)
        return;
    atomic_fetch_add(&contexts_freed, 1);
    free(ctx);
}

void sd_img_gen_params_init(sd_img_gen_params_t* params)
{
    memset(params, 0, sizeof(*params));
    params->width = 512;
    params->height = 512;
    /* This guidance and the strength below differ from what the service sets, so a test can tell
       an overwritten value from an untouched default. */
    params->txt_cfg = 7.0f;
    params->strength = 0.75f;
    params->batch_count = 1;
}

/* Computes one RGB pixel at output position x, y. A mask with an initial image comes first, then a
   reference image, and the gradient is left for text to image. */
static void fill_pixel(const sd_img_gen_params_t* p, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out)
{
    if (p->mask_image.data && p->init_image.data)
    {
        /* Position x, y is used unscaled, so the output must have the initial image's size, and
           that image must have 3 channels. */
        const uint8_t* in = p->init_image.data + ((size_t)y * p->init_image.width + x) * 3;
        /* A mask byte of 128 counts as set, 127 does not. */
        const int masked = p->mask_image.data[(size_t)y * p->mask_image.width + x] > 127;
        out[0] = masked ? 0 : in[0];
        out[1] = masked ? 255 : in[1];
        out[2] = masked ? 0 : in[2];
        return;
    }
    if (p->ref_images_count > 0 && p->ref_images[0].data)
    {
        const sd_image_t* ref = &p->ref_images[0];
        /* Nearest-pixel sampling: with a reference 256 wide and an output 512 wide, x = 511 reads
           column 255. As x is below w, the result stays below the reference's width. The product
           is taken in 64 bits so that it cannot overflow. */
        const uint32_t rx = (uint32_t)((uint64_t)x * ref->width / w);
        const uint32_t ry = (uint32_t)((uint64_t)y * ref->height / h);
        const uint8_t* in = ref->data + ((size_t)ry * ref->width + rx) * ref->channel;
        out[0] = (uint8_t)(255 - in[0]);
        out[1] = in[1];
        out[2] = (uint8_t)(255 - in[2]);
        return;
    }
    /* Runs from 0 to 255 across the width: at 512 wide, x = 256 gives 127 and x = 511 gives 255. A
       width of 1 would divide by zero, so it gives 0. */
    out[0] = (uint8_t)(w > 1 ? x * 255 / (w - 1) : 0);
    out[1] = (uint8_t)(h > 1 ? y * 255 / (h - 1) : 0);
    /* A seed of -1 gives 255. */
    out[2] = (uint8_t)(p->seed & 0xFF);
}

sd_image_t* generate_image(sd_ctx_t* ctx, const sd_img_gen_params_t* params)
{
    /* Recorded before the null return below, so a test can read the parameters of a failed call
       too. */
    last_gen_params = *params;
    if (log_callback)
        log_callback(SD_LOG_INFO, "generating with the stand-in library  \n", log_data);
    const int delay = atomic_load(&delay_ms);
    if (delay > 0)
    {
        /* Split because nanosleep wants less than a full second in the nanosecond field: 1500 ms
           is 1 s and 500,000,000 ns. */
        struct timespec pause = {delay / 1000, (long)(delay % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    if (!ctx || atomic_load(&return_null))
        return NULL;
    const int count = params->batch_count > 0 ? params->batch_count : 1;
    const uint32_t channels = (uint32_t)atomic_load(&result_channels);
    const uint32_t w = (uint32_t)params->width, h = (uint32_t)params->height;
    /* The array and each image's pixels come from the C allocator, matching the free calls the
       service makes. */
    sd_image_t* images = calloc((size_t)count, sizeof(sd_image_t));
    for (int i = 0; i < count; ++i)
    {
        images[i].width = w;
        images[i].height = h;
        images[i].channel = channels;
        /* Zero channels still allocate a byte per pixel, so the data is not null and the service
           reaches its channel check. */
        images[i].data = malloc((size_t)w * h * (channels ? channels : 1));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                uint8_t rgb[3];
                fill_pixel(params, x, y, w, h, rgb);
                uint8_t* out = images[i].data + ((size_t)y * w + x) * channels;
                for (uint32_t c = 0; c < channels && c < 3; ++c)
                    out[c] = rgb[c];
                /* An alpha of 128 lets a test tell a copied alpha from the 255 the service fills
                   in for RGB. */
                if (channels == 4)
                    out[3] = 128;
            }
    }
    return images;
}

/* Steering and inspection, for the tests only. */
void fake_sd_reset(void)
{
    /* Clears the counters and switches only; the log callback and the last recorded parameters and
       paths stay. */
    atomic_store(&contexts_created, 0);
    atomic_store(&contexts_freed, 0);
    atomic_store(&result_channels, 3);
    atomic_store(&return_null, 0);
    atomic_store(&delay_ms, 0);
}
/* A count other than 3 or 4 drives the service into its channel-count failure. */
void fake_sd_set_result_channels(int channels) { atomic_store(&result_channels, channels); }
void fake_sd_set_return_null(int enabled) { atomic_store(&return_null, enabled); }
void fake_sd_set_delay_ms(int ms) { atomic_store(&delay_ms, ms); }
int fake_sd_contexts_created(void) { return atomic_load(&contexts_created); }
int fake_sd_contexts_freed(void) { return atomic_load(&contexts_freed); }
/* The path pointers in this copy may no longer be valid; read the paths through the two functions
   below. */
sd_ctx_params_t fake_sd_last_ctx_params(void) { return last_ctx_params; }
const char* fake_sd_last_model_path(void) { return last_model_path; }
const char* fake_sd_last_diffusion_path(void) { return last_diffusion_path; }
sd_img_gen_params_t fake_sd_last_gen_params(void) { return last_gen_params; }
