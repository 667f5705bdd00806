// The model catalogue: the weight-file rows, the capability rows and the memory tier.

#include "StableDiffusionModels.h"

namespace
{
using ERole = EStableDiffusionFileRole;

/** A model's file in a slot, with its address from the one weight-file table. */
FStableDiffusionWeightFile Slot(EStableDiffusionFileRole Role, const FString& FileName)
{
    return {Role, FileName, MLWeights::GetWeightFile(FileName).URL};
}

// Also true for tier 0, unknown memory, so an unidentified card gets the smaller files.
// IsStableDiffusionLowVram decides the other way and answers false for an unknown card.
bool IsSmallCard()
{
    return GetStableDiffusionGpuMemoryTier() <= 8;
}

/** VAE, CLIP-L and T5-XXL, shared by the FLUX.1 models. */
void AppendFlux1Encoders(std::vector<FStableDiffusionWeightFile>& Files)
{
    Files.push_back(Slot(ERole::Vae, "flux_ae.safetensors"));
    Files.push_back(Slot(ERole::ClipL, "clip_l.safetensors"));
    Files.push_back(Slot(ERole::T5Xxl, "t5xxl_fp16.safetensors"));
}

// The arguments are positional and several share a type, so a swap compiles unnoticed. The
// SD2_Inpainting row reads: 15 to 50 steps, 25 by default; guidance 3.0 to 12.0, 7.5 by default;
// memory tier 0; no editing; inpainting.
FStableDiffusionModelInfo Info(std::vector<int32> Sizes, int32 MinSteps, int32 MaxSteps, int32 DefaultSteps, float MinCfg, float MaxCfg,
                               float DefaultCfg, uint8 VramTierGB, bool bEdit, bool bInpaint)
{
    FStableDiffusionModelInfo Row;
    Row.Sizes = std::move(Sizes);
    // The same for all models, so a new row's Sizes should contain 512, as the present ones do.
    Row.DefaultSize = 512;
    Row.MinSteps = MinSteps;
    Row.MaxSteps = MaxSteps;
    Row.DefaultSteps = DefaultSteps;
    Row.MinCfg = MinCfg;
    Row.MaxCfg = MaxCfg;
    Row.DefaultCfg = DefaultCfg;
    Row.VramTierGB = VramTierGB;
    Row.bSupportsImgEdit = bEdit;
    Row.bSupportsInpaint = bInpaint;
    return Row;
}
} // namespace

// Returns a reference so that a setting can write through it. The value is a function-local
// static, so it is initialised at first use, whichever thread or static initialiser asks first.
std::atomic<int64>& FStableDiffusionGpuMemory::DedicatedVideoMemoryBytes()
{
    // Anything not above 0 counts as unknown and gives tier 0.
    static std::atomic<int64> Bytes{-1};
    return Bytes;
}

FStableDiffusionModelInfo GetStableDiffusionModelInfo(EStableDiffusionModel Model)
{
    switch (Model)
    {
    case EStableDiffusionModel::SD_Turbo:
        return Info({256, 512, 1024}, 1, 4, 1, 1.0f, 10.0f, 1.0f, 0, false, false);
    case EStableDiffusionModel::Z_Image_Turbo:
        return Info({512, 1024, 2048}, 4, 16, 8, 1.0f, 10.0f, 1.0f, 24, false, false);
    case EStableDiffusionModel::FLUX1_Schnell:
        return Info({512, 768, 1024}, 1, 8, 4, 1.0f, 10.0f, 1.0f, 8, false, false);
    case EStableDiffusionModel::FLUX2_Klein_4B:
        return Info({512, 768, 1024}, 1, 8, 4, 1.0f, 10.0f, 1.0f, 8, true, false);
    case EStableDiffusionModel::FLUX1_Kontext_Dev:
        return Info({512, 768, 1024}, 8, 40, 20, 1.0f, 10.0f, 1.0f, 8, true, false);
    case EStableDiffusionModel::FLUX1_Fill_Dev:
        return Info({512, 768, 1024}, 8, 40, 20, 1.0f, 10.0f, 1.0f, 8, false, true);
    case EStableDiffusionModel::SD2_Inpainting:
        return Info({256, 512, 768}, 15, 50, 25, 3.0f, 12.0f, 7.5f, 0, false, true);
    case EStableDiffusionModel::SDXL_Turbo:
    default:
        return Info({256, 512, 1024}, 1, 8, 4, 1.0f, 10.0f, 1.0f, 12, false, false);
    }
}

std::vector<FStableDiffusionWeightFile> GetStableDiffusionModelFiles(EStableDiffusionModel Model)
{
    std::vector<FStableDiffusionWeightFile> Files;
    // There is no default case, so a value past the last model leaves the list empty, while
    // GetStableDiffusionModelInfo falls back to the SDXL_Turbo row.
    switch (Model)
    {
    case EStableDiffusionModel::SDXL_Turbo:
        Files.push_back(Slot(ERole::FullModel, "sd_xl_turbo_1.0_fp16.safetensors"));
        break;
    case EStableDiffusionModel::SD_Turbo:
        Files.push_back(Slot(ERole::FullModel, "sd_turbo.safetensors"));
        break;
    case EStableDiffusionModel::Z_Image_Turbo:
        // A model split over several files fills the diffusion slot and leaves the full-model slot
        // unset.
        Files.push_back(Slot(ERole::DiffusionModel, "z_image_turbo-Q4_K.gguf"));
        Files.push_back(Slot(ERole::Vae, "z_image_ae.safetensors"));
        // The local text generator's model file: downloaded once for both services.
        Files.push_back(Slot(ERole::LlmTextEncoder, "Qwen3-4B-Instruct-2507-Q4_K_M.gguf"));
        break;
    case EStableDiffusionModel::FLUX1_Schnell:
        Files.push_back(Slot(ERole::DiffusionModel, "flux1-schnell-q4_k.gguf"));
        AppendFlux1Encoders(Files);
        break;
    case EStableDiffusionModel::FLUX2_Klein_4B:
        Files.push_back(Slot(ERole::DiffusionModel, "flux-2-klein-4b-Q4_0.gguf"));
        Files.push_back(Slot(ERole::Vae, "flux2_small_decoder.safetensors"));
        Files.push_back(Slot(ERole::LlmTextEncoder, "Qwen3-4B-Q4_K_M.gguf"));
        break;
    case EStableDiffusionModel::FLUX1_Kontext_Dev:
    {
        // Tiers 0 and 8 take the Q3 file, tier 12 and above the Q4 file. The worker builds this
        // list once to download and once to load, so the memory value should be settled before a
        // job runs; a change in between would name a file that was not fetched.
        const FString Name = IsSmallCard() ? "flux1-kontext-dev-Q3_K_M.gguf" : "flux1-kontext-dev-Q4_K_M.gguf";
        Files.push_back(Slot(ERole::DiffusionModel, Name));
        AppendFlux1Encoders(Files);
        break;
    }
    case EStableDiffusionModel::FLUX1_Fill_Dev:
    {
        const FString Name = IsSmallCard() ? "flux1-fill-dev-Q3_K.gguf" : "flux1-fill-dev-Q4_K.gguf";
        Files.push_back(Slot(ERole::DiffusionModel, Name));
        AppendFlux1Encoders(Files);
        break;
    }
    case EStableDiffusionModel::SD2_Inpainting:
        Files.push_back(Slot(ERole::FullModel, "sd-v2-inpainting-ema.safetensors"));
        break;
    }
    return Files;
}

uint8 GetStableDiffusionGpuMemoryTier()
{
    const int64 Bytes = FStableDiffusionGpuMemory::DedicatedVideoMemoryBytes().load();
    if (Bytes <= 0)
        return 0;
    // The shift divides by 2^30 and drops the fraction, so a card just short of a step falls to
    // the one below: 17,000,000,000 bytes is about 15.8 GiB, becomes 15 and gives tier 12.
    const int64 GiB = Bytes >> 30;
    if (GiB >= 32)
        return 32;
    if (GiB >= 24)
        return 24;
    if (GiB >= 16)
        return 16;
    if (GiB >= 12)
        return 12;
    // Known memory below 12 GiB ends here however small it is, 4 GiB included, which leaves 0 to
    // mean unknown and nothing else.
    return 8;
}

// A Z_Image_Turbo row of 24 gives true on tiers 8, 12, 16 and 24 and false on 32; a row of 8 gives
// true on tier 8 alone.
bool IsStableDiffusionLowVram(EStableDiffusionModel Model)
{
    const uint8 ModelTier = GetStableDiffusionModelInfo(Model).VramTierGB;
    if (ModelTier == 0)
        return false;
    const uint8 Tier = GetStableDiffusionGpuMemoryTier();
    // The test for 0 is needed because any model tier is at or above it, which would put every
    // unknown card in low-memory mode.
    return Tier != 0 && ModelTier >= Tier;
}
