// Local image generation on the worker: one context loaded for the model and low-memory flag in
// use, the model's sampling preset, the source and mask buffers the library reads, and the
// library's first result turned into an 8-bit BGRA engine image.

#include "StableDiffusionCppWorker.h"

#include "StableDiffusionApi.h"
#include "StableDiffusionCppModule.h"
#include "StableDiffusionCppSubsystem.h"

#include "Misc/Paths.h"

#include <cstdlib>
#include <vector>

namespace
{
// What a model samples with when the request leaves a value open. GenerateImage lets a positive
// Steps or CfgScale of the request win over the preset. The sample method and the distilled
// guidance have no field in a request, so they come from here alone.
struct FPreset
{
    int32 Steps;
    int32 SampleMethod;
    float Guidance;
    /** 0 = not set. */
    float DistilledGuidance;
};

// The braces follow the field order of FPreset: {20, 0, 1.0f, 2.5f} is 20 steps, sample method 0,
// guidance 1.0 and distilled guidance 2.5. Steps and guidance equal DefaultSteps and DefaultCfg in
// the rows of GetStableDiffusionModelInfo; change both places together, or callers are shown
// defaults that are not the ones used.
FPreset PresetFor(EStableDiffusionModel Model)
{
    switch (Model)
    {
    case EStableDiffusionModel::SD_Turbo:
        return {1, 1, 1.0f, 0.0f};
    case EStableDiffusionModel::Z_Image_Turbo:
        return {8, 1, 1.0f, 0.0f};
    case EStableDiffusionModel::FLUX1_Schnell:
    case EStableDiffusionModel::FLUX2_Klein_4B:
        return {4, 0, 1.0f, 0.0f};
    case EStableDiffusionModel::FLUX1_Kontext_Dev:
        return {20, 0, 1.0f, 2.5f};
    case EStableDiffusionModel::FLUX1_Fill_Dev:
        return {20, 0, 1.0f, 30.0f};
    case EStableDiffusionModel::SD2_Inpainting:
        return {25, 1, 7.5f, 0.0f};
    case EStableDiffusionModel::SDXL_Turbo:
    default:
        return {4, 1, 1.0f, 0.0f};
    }
}

// True for the three FLUX.1 models, the ones whose file lists include the CLIP-L and T5-XXL
// encoders. It holds whatever the low-memory flag says.
bool KeepsTextEncodersOnCpu(EStableDiffusionModel Model)
{
    return Model == EStableDiffusionModel::FLUX1_Schnell || Model == EStableDiffusionModel::FLUX1_Kontext_Dev ||
           Model == EStableDiffusionModel::FLUX1_Fill_Dev;
}

/** The slot of the context parameters that a file of Role fills. */
const char** RolePath(sd_ctx_params_t& Params, EStableDiffusionFileRole Role)
{
    // The address of the field is returned, not its value, so that CreateContext can write a path
    // through it. A role outside the enum lands in model_path.
    switch (Role)
    {
    case EStableDiffusionFileRole::DiffusionModel:
        return &Params.diffusion_model_path;
    case EStableDiffusionFileRole::Vae:
        return &Params.vae_path;
    case EStableDiffusionFileRole::LlmTextEncoder:
        return &Params.llm_path;
    case EStableDiffusionFileRole::ClipL:
        return &Params.clip_l_path;
    case EStableDiffusionFileRole::T5Xxl:
        return &Params.t5xxl_path;
    case EStableDiffusionFileRole::FullModel:
    default:
        return &Params.model_path;
    }
}

/** Tightly packed RGB from 8-bit BGRA; false for an empty image or bytes that do not hold it. */
bool ToRgb(const FImage& Image, std::vector<uint8>& Rgb)
{
    // The pixel count is tested on its own so that an empty image is refused here and never
    // reaches the library as a zero-sized input.
    if (!Image.IsDataValid() || Image.GetNumPixels() == 0)
        return false;
    const int64 Pixels = Image.GetNumPixels();
    Rgb.resize(size_t(Pixels) * 3);
    const uint8* Source = Image.RawData.data();
    for (int64 I = 0; I < Pixels; ++I)
    {
        // Red and blue change places and alpha is dropped: the BGRA bytes 10, 20, 30, 255 become
        // the RGB bytes 30, 20, 10. The stride of 4 holds only for BGRA8, which GenerateImage
        // checks before it calls.
        Rgb[I * 3 + 0] = Source[I * 4 + 2];
        Rgb[I * 3 + 1] = Source[I * 4 + 1];
        Rgb[I * 3 + 2] = Source[I * 4 + 0];
    }
    return true;
}

/** One channel from the red byte of each 8-bit BGRA pixel. */
bool ToMask(const FImage& Image, std::vector<uint8>& Mask)
{
    // Unlike ToRgb this does not refuse an empty image. GenerateImage has by then required the
    // mask to have the source's size, and ToRgb has refused an empty source.
    if (!Image.IsDataValid())
        return false;
    const int64 Pixels = Image.GetNumPixels();
    Mask.resize(size_t(Pixels));
    for (int64 I = 0; I < Pixels; ++I)
        Mask[I] = Image.RawData[I * 4 + 2];
    return true;
}

// Borrows the bytes: the result points into the vector, which must be neither resized nor
// destroyed until the library has finished with the image.
sd_image_t LibraryImage(const FImage& Image, uint32 Channels, std::vector<uint8>& Bytes)
{
    return sd_image_t{uint32(Image.SizeX), uint32(Image.SizeY), Channels, Bytes.data()};
}

// Count must be the batch count given to generate, because the array does not carry its own
// length. Each image's pixels are a separate allocation and go before the array that points to
// them. An entry without pixels is fine, as free accepts null.
void FreeResults(sd_image_t* Results, int32 Count)
{
    if (!Results)
        return;
    for (int32 I = 0; I < Count; ++I)
        std::free(Results[I].data);
    std::free(Results);
}

/** The library's RGB or RGBA pixels as 8-bit BGRA, sRGB; false for an impossible size. */
bool CopyResult(const sd_image_t& Result, FImage& OutImage)
{
    if (!OutImage.Init(int32(Result.width), int32(Result.height), ERawImageFormat::BGRA8, EGammaSpace::sRGB))
        return false;
    const int64 Pixels = OutImage.GetNumPixels();
    const uint32 Channels = Result.channel;
    for (int64 I = 0; I < Pixels; ++I)
    {
        // The step between pixels is the library's channel count, so it must be 3 or 4, which
        // GenerateImage checks first. Three-channel pixels get alpha 255, fully opaque;
        // four-channel pixels keep their own.
        const uint8* In = Result.data + I * Channels;
        uint8* Out = OutImage.RawData.data() + I * 4;
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
        Out[3] = Channels == 4 ? In[3] : 255;
    }
    return true;
}
} // namespace

FStableDiffusionCppWorker::FStableDiffusionCppWorker(FWeightsProgressBroadcast Broadcast)
    : TInferenceWorker<FStableDiffusionJob>(LogStableDiffusionCppSubsystem, std::move(Broadcast))
{
}

// FreeContext may already have run through FreeNativeState; it leaves Context null, so this second
// call then frees nothing.
FStableDiffusionCppWorker::~FStableDiffusionCppWorker()
{
    FreeContext();
}

// Asked for again at each use instead of being kept, so the answer follows the module's present
// state. Callers must handle null.
const FStableDiffusionApi* FStableDiffusionCppWorker::LoadedApi()
{
    const FStableDiffusionCppModule* Module = FStableDiffusionCppModule::GetLoaded();
    return Module && Module->IsNativeLoaded() ? &Module->Api() : nullptr;
}

// Exactly one branch moves OnComplete out of the job, which gives one completion per job. An image
// that was finished after a stop request is dropped and reported as a failure.
void FStableDiffusionCppWorker::RunJob(FStableDiffusionJob& Job)
{
    FImage Image;
    const bool bSuccess = GenerateImage(Job, Image);
    FinishJob();
    // A job cut short by shut-down still reports, once, that it did not finish.
    if (IsStopRequested() || !bSuccess)
        PostCompletion(std::move(Job.OnComplete), false, FImage());
    else
        PostCompletion(std::move(Job.OnComplete), true, std::move(Image));
}

void FStableDiffusionCppWorker::FreeContext()
{
    const FStableDiffusionApi* Api = LoadedApi();
    if (Api && Context)
        Api->free_ctx(Context);
    // LoadedModel and bLoadedLowVram keep their values here, so they say nothing about a live
    // context on their own; EnsureContext tests Context before it compares them.
    Context = nullptr;
}

// Ends in one of three ways: the live context fits and is reused, the same model and flag are
// known to have failed, or the files are fetched and a new context is made. On true, Context is
// not null.
bool FStableDiffusionCppWorker::EnsureContext(EStableDiffusionModel Model, bool bLowVram)
{
    if (Context)
    {
        if (LoadedModel == Model && bLoadedLowVram == bLowVram)
            return true;
        // The old context goes before the new one is loaded, so the two models never take up
        // memory together. If the download then fails, no context is left and the next job starts
        // from the files again.
        FreeContext();
        LoadedModel.reset();
    }
    // One failed pair of model and flag is remembered. After model A fails, A with the same flag
    // is refused at once, while A with the other flag or model B is tried; once B's load has been
    // tried, its outcome replaces A's.
    if (bLoadFailed && LoadedModel == Model && bLoadedLowVram == bLowVram)
        return false;

    std::vector<FMLWeightFile> Files;
    for (const FStableDiffusionWeightFile& Row : GetStableDiffusionModelFiles(Model))
        Files.push_back({Row.URL, Row.FileName});
    if (!WaitForWeights(std::move(Files)))
    {
        // Not remembered as a failed load: the next job tries the download again. A wait ended by
        // shut-down is no download failure.
        if (!IsStopRequested())
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "weights download failed for model %d", int32(Model));
        return false;
    }
    const FStableDiffusionApi* Api = LoadedApi();
    const bool bCreated = Api && CreateContext(*Api, Model, bLowVram);
    // Recorded for success and failure alike: together with bLoadFailed the pair names either the
    // live context or the load not to repeat.
    LoadedModel = Model;
    bLoadedLowVram = bLowVram;
    bLoadFailed = !bCreated;
    return bCreated;
}

bool FStableDiffusionCppWorker::CreateContext(const FStableDiffusionApi& Api, EStableDiffusionModel Model, bool bLowVram)
{
    const FStableDiffusionModelInfo Info = GetStableDiffusionModelInfo(Model);
    sd_ctx_params_t Params;
    // Must come before the assignments below, since it fills the whole struct and would overwrite
    // them. Fields not set here keep the library's defaults.
    Api.ctx_params_init(&Params);
    Params.n_threads = -1;
    // The context serves many jobs, so its weights have to stay after the first image.
    Params.free_params_immediately = false;
    // Editing and inpainting must encode an input image with the VAE, so only a model that does
    // neither can leave the encoder out. FLUX1_Fill_Dev inpaints and gets false; SDXL_Turbo does
    // neither and gets true.
    Params.vae_decode_only = !Info.bSupportsImgEdit && !Info.bSupportsInpaint;
    Params.offload_params_to_cpu = bLowVram;
    Params.keep_clip_on_cpu = KeepsTextEncodersOnCpu(Model);
    Params.diffusion_flash_attn = true;

    // The paths must outlive new_sd_ctx, which reads them.
    const std::vector<FStableDiffusionWeightFile> Rows = GetStableDiffusionModelFiles(Model);
    std::vector<FString> Paths;
    // Params keeps raw pointers into these strings. Without the reserve, a later push_back could
    // reallocate the vector, move the strings and leave the earlier pointers dangling.
    Paths.reserve(Rows.size());
    for (const FStableDiffusionWeightFile& Row : Rows)
    {
        Paths.push_back(UMLWeightsDownloaderSubsystem::GetWeightFilePath(Row.FileName));
        // Checked per file so that the log names the missing one; the library's own failure would
        // only give a null context.
        if (!FPaths::FileExists(Paths.back()))
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "expected weight file missing after download: %s", Paths.back().c_str());
            return false;
        }
        *RolePath(Params, Row.Role) = Paths.back().c_str();
    }
    Context = Api.new_ctx(&Params);
    if (!Context)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "new_sd_ctx failed for model %d", int32(Model));
        return false;
    }
    return true;
}

// Writes OutImage only in the last step, from the first result. The checks on mode and images come
// after EnsureContext, so a job refused by them may still have loaded its model.
bool FStableDiffusionCppWorker::GenerateImage(FStableDiffusionJob& Job, FImage& OutImage)
{
    const FStableDiffusionApi* Api = LoadedApi();
    if (!Api)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "Native library not loaded");
        return false;
    }
    const FStableDiffusionRequest& Request = Job.Request;
    if (!EnsureContext(Request.Model, Request.bLowVram))
        return false;

    const FPreset Preset = PresetFor(Request.Model);
    const FStableDiffusionModelInfo Info = GetStableDiffusionModelInfo(Request.Model);
    sd_img_gen_params_t Params;
    Api->img_gen_params_init(&Params);
    // Both prompts are borrowed from the job, which outlives the call to generate.
    Params.prompt = Job.Prompt.c_str();
    Params.negative_prompt = Request.NegativePrompt.c_str();
    Params.width = Request.Width > 0 ? Request.Width : 512;
    Params.height = Request.Height > 0 ? Request.Height : 512;
    // A CfgScale of 0 with SD2_Inpainting gives the preset's 7.5, while 3.0 stays 3.0.
    Params.txt_cfg = Request.CfgScale > 0.0f ? Request.CfgScale : Preset.Guidance;
    // With 0 in the preset the library's own default stays in place.
    if (Preset.DistilledGuidance > 0.0f)
        Params.distilled_guidance = Preset.DistilledGuidance;
    Params.sample_method = Preset.SampleMethod;
    Params.sample_steps = Request.Steps > 0 ? Request.Steps : Preset.Steps;
    Params.seed = Request.Seed;
    // This is also the length of the result array, so FreeResults is given the same field later.
    Params.batch_count = Request.BatchCount > 1 ? Request.BatchCount : 1;

    const int32 Model = int32(Request.Model);
    // Declared outside the branches because Params points into them until generate returns; inside
    // a branch they would be gone before the call.
    std::vector<uint8> SourceRgb, MaskBytes;
    sd_image_t Reference{};
    if (Job.Mode == EStableDiffusionMode::ImageEdit)
    {
        if (!Info.bSupportsImgEdit)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestImgEdit: model %d does not support image edit (bSupportsImgEdit=false)", Model);
            return false;
        }
        // ToRgb reads four bytes per pixel in BGRA order, so another format has to be stopped
        // before the conversion.
        if (Job.SourceImage.Format != ERawImageFormat::BGRA8)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "FImage must be ERawImageFormat::BGRA8 (got format %d)", int32(Job.SourceImage.Format));
            return false;
        }
        if (!ToRgb(Job.SourceImage, SourceRgb))
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestImgEdit: the source image is empty or its bytes do not match its size");
            return false;
        }
        Reference = LibraryImage(Job.SourceImage, 3, SourceRgb);
        Params.ref_images = &Reference;
        Params.ref_images_count = 1;
        // The output keeps the request's width and height, so the reference may have another size.
        Params.auto_resize_ref_image = true;
    }
    else if (Job.Mode == EStableDiffusionMode::Inpaint)
    {
        const FImage& Source = Job.SourceImage;
        const FImage& Mask = Job.MaskImage;
        if (!Info.bSupportsInpaint)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestInpaint: model %d does not support inpaint (bSupportsInpaint=false)", Model);
            return false;
        }
        if (Source.SizeX != Mask.SizeX || Source.SizeY != Mask.SizeY)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestInpaint: SourceImage (%dx%d) and MaskImage (%dx%d) must have matching dimensions",
                   Source.SizeX, Source.SizeY, Mask.SizeX, Mask.SizeY);
            return false;
        }
        if (Source.Format != ERawImageFormat::BGRA8)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "FImage must be ERawImageFormat::BGRA8 (got format %d)", int32(Source.Format));
            return false;
        }
        if (Mask.Format != ERawImageFormat::BGRA8)
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestInpaint: MaskImage must be ERawImageFormat::BGRA8 (got format %d)", int32(Mask.Format));
            return false;
        }
        // The source must be converted first: ToRgb is the one that refuses an empty image.
        if (!ToRgb(Source, SourceRgb) || !ToMask(Mask, MaskBytes))
        {
            UE_LOG(LogStableDiffusionCppSubsystem, Error, "RequestInpaint: the image bytes do not match the image sizes");
            return false;
        }
        Params.init_image = LibraryImage(Source, 3, SourceRgb);
        Params.mask_image = LibraryImage(Mask, 1, MaskBytes);
        // Replaces the request's size set above, so that source, mask and output match pixel for
        // pixel. A 768x512 source gives a 768x512 image even when the request says 512x512.
        Params.width = Source.SizeX;
        Params.height = Source.SizeY;
        // Strength sets how much of the sampling schedule is run on an initial image; 1.0 runs all
        // of it.
        Params.strength = 1.0f;
    }

    sd_image_t* Results = Api->generate(Context, &Params);
    // Covers both a missing array and a first image without pixels; FreeResults handles either.
    if (!Results || !Results[0].data)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "generate_image returned null");
        FreeResults(Results, Params.batch_count);
        return false;
    }
    // Copies the description, not the pixels. Its size and channel count stay readable for the
    // messages below after the results are freed, but First.data does not.
    const sd_image_t First = Results[0];
    // CopyResult reads three bytes per pixel at least, so one or two channels would take it past
    // the end of the pixels.
    if (First.channel != 3 && First.channel != 4)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "Unexpected channel count %u", First.channel);
        FreeResults(Results, Params.batch_count);
        return false;
    }
    // The copy must come before the release, and the release before the test, so that a failed
    // copy frees the results too.
    const bool bCopied = CopyResult(First, OutImage);
    FreeResults(Results, Params.batch_count);
    if (!bCopied)
    {
        UE_LOG(LogStableDiffusionCppSubsystem, Error, "generate_image returned an image of impossible size %ux%u", First.width, First.height);
        return false;
    }
    UE_LOG(LogStableDiffusionCppSubsystem, Log, "Generated %dx%d image (model=%d, steps=%d, channels=%u)", OutImage.SizeX, OutImage.SizeY,
           Model, Params.sample_steps, First.channel);
    return true;
}
