// The table of the model services' weight files and their download addresses.

#include "MLWeightCatalogue.h"

#include "Misc/ConfigFile.h"

#include <strings.h>

namespace
{
using EKind = EMLWeightsFileKind;
using EAccount = EMLHubAccount;

// These two names serve as both the local name and the remote path of their rows, so one constant
// keeps the two equal.
constexpr const char* Qwen3Instruct = "Qwen3-4B-Instruct-2507-Q4_K_M.gguf";
constexpr const char* Qwen3 = "Qwen3-4B-Q4_K_M.gguf";

// One row per local file: a file that several models share (the FLUX VAE, the Qwen3 encoder) is
// listed and downloaded once.
const FMLWeightFileInfo KnownWeightFiles[] = {
    {Qwen3Instruct, EKind::LanguageModel, "Qwen3-4B Instruct (text generation, Z-Image text encoder)", EAccount::Fixed,
     "unsloth/Qwen3-4B-Instruct-2507-GGUF", Qwen3Instruct},
    {Qwen3, EKind::LanguageModel, "Qwen3-4B (FLUX.2-klein text encoder)", EAccount::Fixed, "unsloth/Qwen3-4B-GGUF", Qwen3},
    {"sd_xl_turbo_1.0_fp16.safetensors", EKind::ImageGeneration, "SDXL-Turbo", EAccount::Fixed, "stabilityai/sdxl-turbo",
     "sd_xl_turbo_1.0_fp16.safetensors"},
    {"sd_turbo.safetensors", EKind::ImageGeneration, "SD-Turbo", EAccount::Fixed, "stabilityai/sd-turbo", "sd_turbo.safetensors"},
    {"z_image_turbo-Q4_K.gguf", EKind::ImageGeneration, "Z-Image-Turbo", EAccount::ZImageTurbo, "Z-Image-Turbo-GGUF",
     "z_image_turbo-Q4_K.gguf"},
    {"z_image_ae.safetensors", EKind::ImageGeneration, "Z-Image-Turbo VAE", EAccount::Fixed, "Comfy-Org/z_image_turbo",
     "split_files/vae/ae.safetensors"},
    {"flux1-schnell-q4_k.gguf", EKind::ImageGeneration, "FLUX.1-schnell", EAccount::Flux1Schnell, "FLUX.1-schnell-gguf",
     "flux1-schnell-q4_k.gguf"},
    {"flux_ae.safetensors", EKind::ImageGeneration, "FLUX.1 VAE", EAccount::Fixed, "Comfy-Org/z_image_turbo",
     "split_files/vae/ae.safetensors"},
    {"clip_l.safetensors", EKind::ImageGeneration, "FLUX.1 CLIP-L text encoder", EAccount::FluxTextEncoders,
     "flux_text_encoders", "clip_l.safetensors"},
    {"t5xxl_fp16.safetensors", EKind::ImageGeneration, "FLUX.1 T5-XXL text encoder", EAccount::FluxTextEncoders,
     "flux_text_encoders", "t5xxl_fp16.safetensors"},
    {"flux-2-klein-4b-Q4_0.gguf", EKind::ImageGeneration, "FLUX.2-klein-4B", EAccount::Flux2Klein,
     "FLUX.2-klein-4B-GGUF", "flux-2-klein-4b-Q4_0.gguf"},
    {"flux2_small_decoder.safetensors", EKind::ImageGeneration, "FLUX.2-klein decoder", EAccount::Fixed,
     "black-forest-labs/FLUX.2-small-decoder", "diffusion_pytorch_model.safetensors"},
    {"flux1-kontext-dev-Q4_K_M.gguf", EKind::ImageGeneration, "FLUX.1-Kontext-dev", EAccount::Fixed,
     "QuantStack/FLUX.1-Kontext-dev-GGUF", "flux1-kontext-dev-Q4_K_M.gguf"},
    {"flux1-kontext-dev-Q3_K_M.gguf", EKind::ImageGeneration, "FLUX.1-Kontext-dev (small GPU)", EAccount::Fixed,
     "QuantStack/FLUX.1-Kontext-dev-GGUF", "flux1-kontext-dev-Q3_K_M.gguf"},
    {"flux1-fill-dev-Q4_K.gguf", EKind::ImageGeneration, "FLUX.1-Fill-dev", EAccount::Fixed,
     "second-state/FLUX.1-Fill-dev-GGUF", "flux1-fill-dev-Q4_K.gguf"},
    {"flux1-fill-dev-Q3_K.gguf", EKind::ImageGeneration, "FLUX.1-Fill-dev (small GPU)", EAccount::Fixed,
     "second-state/FLUX.1-Fill-dev-GGUF", "flux1-fill-dev-Q3_K.gguf"},
    {"sd-v2-inpainting-ema.safetensors", EKind::ImageGeneration, "Stable Diffusion 2 inpainting", EAccount::Fixed,
     "webui/stable-diffusion-2-inpainting", "512-inpainting-ema.safetensors"},
    {"sam2.1_hiera_tiny_f16.ggml", EKind::Segmentation, "SAM 2.1 (hiera-tiny)", EAccount::SamWeights, "sam3.cpp",
     "sam2.1_hiera_tiny_f16.ggml"},
    {"sam3-visual-f16.ggml", EKind::Segmentation, "SAM3 (visual prompts)", EAccount::SamWeights, "sam3.cpp",
     "sam3-visual-f16.ggml"},
    {"sam3-f16.ggml", EKind::Segmentation, "SAM3 full (text prompts)", EAccount::SamWeights, "sam3.cpp", "sam3-f16.ggml"},
    {"edgetam_f16.ggml", EKind::Segmentation, "EdgeTAM", EAccount::SamWeights, "sam3.cpp", "edgetam_f16.ggml"},
    {"rmbg_1_4_model.onnx", EKind::ImageProcessing, "RMBG-1.4 (background removal)", EAccount::Fixed, "briaai/RMBG-1.4",
     "onnx/model.onnx"},
};

// Returns a reference into Settings, so the result is valid no longer than the settings object and
// follows later changes to it.
const FString& AccountOf(EAccount Account, const FMLModelHubSettings& Settings)
{
    switch (Account)
    {
    case EAccount::SamWeights: return Settings.SamWeightsAccount;
    case EAccount::ZImageTurbo: return Settings.ZImageTurboAccount;
    case EAccount::Flux1Schnell: return Settings.Flux1SchnellAccount;
    case EAccount::FluxTextEncoders: return Settings.FluxTextEncodersAccount;
    case EAccount::Flux2Klein: return Settings.Flux2KleinAccount;
    case EAccount::Fixed: break;
    }
    // Static because a reference to it is returned; a plain local would be gone by the time the
    // caller reads it.
    static const FString None;
    return None;
}
} // namespace

FMLModelHubSettings& FMLModelHubSettings::Get()
{
    // Runs once, on the first call, and later calls return the same object. If GConfig is still
    // null at that moment, the built-in values stay, since the config is not read again. The
    // reference is not const, so a caller that changes the settings changes them for everyone who
    // reads them through Get.
    static FMLModelHubSettings Settings = [] {
        // A mirror of the hub, or other accounts, may be set in the engine's config file.
        FMLModelHubSettings Loaded;
        if (GConfig)
        {
            const char* Section = "/Script/MLWeightsDownloader.MLModelHubSettings";
            GConfig->GetString(Section, "ModelHubBaseAddress", Loaded.ModelHubBaseAddress, GEngineIni);
            GConfig->GetString(Section, "SamWeightsAccount", Loaded.SamWeightsAccount, GEngineIni);
            GConfig->GetString(Section, "ZImageTurboAccount", Loaded.ZImageTurboAccount, GEngineIni);
            GConfig->GetString(Section, "Flux1SchnellAccount", Loaded.Flux1SchnellAccount, GEngineIni);
            GConfig->GetString(Section, "FluxTextEncodersAccount", Loaded.FluxTextEncodersAccount, GEngineIni);
            GConfig->GetString(Section, "Flux2KleinAccount", Loaded.Flux2KleinAccount, GEngineIni);
        }
        return Loaded;
    }();
    return Settings;
}

namespace MLWeights
{
// The span covers a constant array that lives as long as the program, so pointers to its rows,
// such as those from FindKnownWeightFile, can be kept.
std::span<const FMLWeightFileInfo> GetKnownWeightFiles()
{
    return KnownWeightFiles;
}

const FMLWeightFileInfo* FindKnownWeightFile(const FString& FileName)
{
    for (const FMLWeightFileInfo& File : GetKnownWeightFiles())
    {
        // Letter case is ignored, so "SD_TURBO.safetensors" finds the row "sd_turbo.safetensors".
        // The first match wins, so two rows whose names differ only in case would hide the second.
        if (::strcasecmp(File.FileName, FileName.c_str()) == 0)
            return &File;
    }
    return nullptr;
}

FString GetWeightFileURL(const FMLWeightFileInfo& File, const FMLModelHubSettings& Settings)
{
    FString URL = Settings.ModelHubBaseAddress;
    // The test for empty must come first, because back() on an empty string is undefined. An
    // address with or without a final slash gives the same result.
    if (URL.empty() || URL.back() != '/')
        URL += '/';
    // A Fixed row has its owner inside Repository, as in "stabilityai/sd-turbo"; the other rows
    // hold the bare repository name and take the owner from the settings. A new row must follow
    // the one form or the other, or the address lacks an owner or has two.
    if (File.Account != EAccount::Fixed)
    {
        URL += AccountOf(File.Account, Settings);
        URL += '/';
    }
    URL += File.Repository;
    // Takes the file from the branch called main and not from a pinned revision, so the bytes
    // behind an address can change between two downloads.
    URL += "/resolve/main/";
    // The remote path may have folders and a name other than the local one:
    // "z_image_ae.safetensors" is fetched from "split_files/vae/ae.safetensors".
    URL += File.RemotePath;
    return URL;
}

FMLWeightFile GetWeightFile(const FString& FileName)
{
    const FMLWeightFileInfo* Known = FindKnownWeightFile(FileName);
    // An unknown name is no error here: it comes back as given, with an empty URL by which the
    // caller can tell.
    if (!Known)
        return FMLWeightFile{FString(), FileName};
    // Uses the table's spelling of the name and not the caller's, so requests that differ only in
    // case lead to the same local file.
    return FMLWeightFile{GetWeightFileURL(*Known), Known->FileName, Known->Size};
}
} // namespace MLWeights
