// Binding the function table by export name.

#include "StableDiffusionApi.h"

#include "HAL/PlatformDynamicLibrary.h"

namespace
{
// The slot's own type drives the cast, so the table's declarations decide how an export is called.
// The slot is overwritten even when the export is missing, with null.
template <typename TFunction>
bool BindOne(void* Library, TFunction& Slot, const char* Name)
{
    Slot = reinterpret_cast<TFunction>(FPlatformDynamicLibrary::GetDllExport(Library, Name));
    return Slot != nullptr;
}
} // namespace

// Stops at the first missing export and clears the whole table, so callers never see one that is
// half bound.
const char* FStableDiffusionApi::Bind(void* Library)
{
#define SD_BIND(Slot, Name)            \
    if (!BindOne(Library, Slot, Name)) \
    {                                  \
        *this = FStableDiffusionApi(); \
        return Name;                   \
    }
    SD_BIND(set_log_callback, "sd_set_log_callback")
    SD_BIND(version, "sd_version")
    SD_BIND(ctx_params_init, "sd_ctx_params_init")
    SD_BIND(new_ctx, "new_sd_ctx")
    SD_BIND(free_ctx, "free_sd_ctx")
    SD_BIND(img_gen_params_init, "sd_img_gen_params_init")
    SD_BIND(generate, "generate_image")
#undef SD_BIND
    BindOne(Library, ggml_backend_reg_count, "ggml_backend_reg_count");
    return nullptr;
}
