#pragma once

// What callers of local image generation pass and get: the models, the kinds of request, the
// weight-file rows and capabilities of the catalogue, the options of one request, and the
// completion that receives the image once, on the game thread.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "Templates/Function.h"
#include "UObject/ObjectMacros.h"

#include <vector>

class UEnum;
class UScriptStruct;

enum class EStableDiffusionModel : uint8
{
    /** One checkpoint file. */
    SDXL_Turbo = 0,
    /** One checkpoint file. */
    SD_Turbo = 1,
    /** GGUF diffusion model, separate VAE and language-model text encoder. */
    Z_Image_Turbo = 2,
    /** GGUF diffusion model, VAE, CLIP-L and T5-XXL text encoders. */
    FLUX1_Schnell = 3,
    /** GGUF diffusion model, small decoder, language-model text encoder; edits images. */
    FLUX2_Klein_4B = 4,
    /** GGUF diffusion model, VAE, CLIP-L and T5-XXL; edits images. */
    FLUX1_Kontext_Dev = 5,
    /** GGUF diffusion model, VAE, CLIP-L and T5-XXL; inpaints. */
    FLUX1_Fill_Dev = 6,
    /** Stable Diffusion 2 inpainting, one checkpoint file. */
    SD2_Inpainting = 7,
};
DECLARE_ENUM(EStableDiffusionModel);

enum class EStableDiffusionMode : uint8
{
    TextToImage = 0,
    ImageEdit = 1,
    Inpaint = 2,
};
DECLARE_ENUM(EStableDiffusionMode);

/** The slot of the library's context parameters a weight file fills. */
enum class EStableDiffusionFileRole : uint8
{
    FullModel = 0,
    DiffusionModel = 1,
    Vae = 2,
    LlmTextEncoder = 3,
    ClipL = 4,
    T5Xxl = 5,
};
DECLARE_ENUM(EStableDiffusionFileRole);

struct FStableDiffusionWeightFile
{
    STRUCT_BODY(FStableDiffusionWeightFile)

    EStableDiffusionFileRole Role = EStableDiffusionFileRole::FullModel;
    /** The local name in the weights folder. */
    FString FileName;
    /** The model hub's address of the file. */
    FString URL;
};

/** What a model accepts. */
struct FStableDiffusionModelInfo
{
    STRUCT_BODY(FStableDiffusionModelInfo)

    /** The offered square output sizes in pixels. */
    std::vector<int32> Sizes;
    int32 DefaultSize = 512;
    int32 MinSteps = 1;
    int32 MaxSteps = 8;
    int32 DefaultSteps = 4;
    float MinCfg = 1.0f;
    float MaxCfg = 10.0f;
    float DefaultCfg = 1.0f;
    /** The video-memory tier up to which the model loads in low-memory mode; 0 = never. */
    uint8 VramTierGB = 0;
    bool bSupportsImgEdit = false;
    bool bSupportsInpaint = false;
};

struct FStableDiffusionRequest
{
    STRUCT_BODY(FStableDiffusionRequest)

    EStableDiffusionModel Model = EStableDiffusionModel::SDXL_Turbo;
    FString NegativePrompt;
    /** 0 or less means 512; an inpaint takes the source's size instead. */
    int32 Width = 512;
    int32 Height = 512;
    /** 0 or less means the model's preset. */
    int32 Steps = 0;
    /** 0 or less means the model's preset. */
    float CfgScale = 0.0f;
    /** Passed to the library unchanged. */
    int64 Seed = -1;
    /** Less than 1 means 1; only the first image is returned. */
    int32 BatchCount = 1;
    /** Load the model in low-memory mode; callers set it from IsLowVramForModel. */
    bool bLowVram = false;
};

/** Called once on the game thread: the image (8-bit BGRA, sRGB) on success; false and an empty
    image on failure, and when the service shut down before the request finished. */
using FStableDiffusionCompletion = TUniqueFunction<void(bool bSuccess, const FImage& Image)>;
