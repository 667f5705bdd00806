// The diffusion model catalogue: what each model accepts, its weight files and their hub
// addresses, the memory tier of the card, the low-memory decision and the file choice it drives.

#include "StableDiffusionCppSubsystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using EModel = EStableDiffusionModel;
// Checks the model catalogue through the subsystem's static functions alone, with no engine,
// worker or library started. One test sets the card's memory and follows it through tier,
// low-memory decision and file choice, the next reads each model's limits, and the last looks at
// the rows of weight files and their addresses. The card's memory and the model settings are
// process-wide, so whatever a test changes it must put back before the next one runs.
constexpr int64 GiB = int64(1) << 30;

// Sets the card's memory for one scope. The destructor writes -1, the unknown card, and not the
// value found before, so two of these must not be nested.
struct FGpuMemoryScope
{
    explicit FGpuMemoryScope(int64 Bytes) { FStableDiffusionGpuMemory::DedicatedVideoMemoryBytes() = Bytes; }
    ~FGpuMemoryScope() { FStableDiffusionGpuMemory::DedicatedVideoMemoryBytes() = -1; }
};

// Keeps the order of the catalogue's rows, so a comparison with a list checks the positions as
// well as the names.
std::vector<FString> FileNames(EModel Model)
{
    std::vector<FString> Names;
    for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(Model))
        Names.push_back(Row.FileName);
    return Names;
}
} // namespace

TEST(StableDiffusionCatalogue, TierDecidesLowMemoryAndTheFluxQuantisation)
{
    struct FCase
    {
        const char* Name;
        int64 Bytes;
        uint8 Tier;
        // Numbers of the models expected to run in low memory; those from 0 to 7 that are not
        // listed must answer false.
        std::vector<int32> LowModels;
        // Kept apart from LowModels because the two decisions differ on an unknown card: no model
        // is low there, yet the small files are chosen.
        bool bSmallFiles;
    };
    // A tier is reached only at its full size: one byte under 24 GiB still gives 16. Below 8 GiB a
    // known card gets 8, and above 32 GiB the tier stays 32. GiB * 17 / 2 multiplies first and so
    // keeps the half; 17 / 2 alone would be 8.
    const std::vector<FCase> Cases = {
        {"unknown", -1, 0, {}, true},
        {"zero", 0, 0, {}, true},
        {"below 1 GiB", GiB / 2, 8, {0, 2, 3, 4, 5, 6}, true},
        {"8.5 GiB", GiB * 17 / 2, 8, {0, 2, 3, 4, 5, 6}, true},
        {"12 GiB", 12 * GiB, 12, {0, 2}, false},
        {"16 GiB", 16 * GiB, 16, {2}, false},
        {"just under 24 GiB", 24 * GiB - 1, 16, {2}, false},
        {"24 GiB", 24 * GiB, 24, {2}, false},
        {"32 GiB", 32 * GiB, 32, {}, false},
        {"80 GiB", 80 * GiB, 32, {}, false},
    };
    for (const FCase& Case : Cases)
    {
        // Lives for one pass of the loop, so all the queries below see this case's card.
        FGpuMemoryScope Card(Case.Bytes);
        EXPECT_EQ(UStableDiffusionCppSubsystem::GetGpuMemoryTier(), Case.Tier) << Case.Name;
        for (int32 Model = 0; Model <= 7; ++Model)
        {
            const bool bExpected = std::find(Case.LowModels.begin(), Case.LowModels.end(), Model) != Case.LowModels.end();
            EXPECT_EQ(UStableDiffusionCppSubsystem::IsLowVramForModel(EModel(Model)), bExpected) << Case.Name << ", model " << Model;
        }
        // Tiers 0 and 8 take the Q3 files, 12 and above the Q4 files. The two models spell the
        // suffix differently, _K_M and _K.
        const char* Kontext = Case.bSmallFiles ? "flux1-kontext-dev-Q3_K_M.gguf" : "flux1-kontext-dev-Q4_K_M.gguf";
        const char* Fill = Case.bSmallFiles ? "flux1-fill-dev-Q3_K.gguf" : "flux1-fill-dev-Q4_K.gguf";
        const std::vector<FStableDiffusionWeightFile> KontextRows = UStableDiffusionCppSubsystem::GetModelFiles(EModel::FLUX1_Kontext_Dev);
        EXPECT_EQ(KontextRows[0].FileName, Kontext) << Case.Name;
        EXPECT_EQ(KontextRows[0].URL, FString("https://huggingface.co/QuantStack/FLUX.1-Kontext-dev-GGUF/resolve/main/") + Kontext);
        EXPECT_EQ(UStableDiffusionCppSubsystem::GetModelFiles(EModel::FLUX1_Fill_Dev)[0].FileName, Fill) << Case.Name;
    }
}

TEST(StableDiffusionCatalogue, ModelsOfferTheirSizesRangesAndKindsOfRequest)
{
    struct FCase
    {
        // A plain number, so that the last row can ask for 9, which is no model of the list.
        int32 Model;
        std::vector<int32> Sizes;
        int32 MinSteps, MaxSteps, DefaultSteps;
        float MinCfg, DefaultCfg;
        uint8 Tier;
        bool bEdit, bInpaint;
    };
    const std::vector<FCase> Cases = {
        {0, {256, 512, 1024}, 1, 8, 4, 1.0f, 1.0f, 12, false, false},
        {1, {256, 512, 1024}, 1, 4, 1, 1.0f, 1.0f, 0, false, false},
        {2, {512, 1024, 2048}, 4, 16, 8, 1.0f, 1.0f, 24, false, false},
        {3, {512, 768, 1024}, 1, 8, 4, 1.0f, 1.0f, 8, false, false},
        {4, {512, 768, 1024}, 1, 8, 4, 1.0f, 1.0f, 8, true, false},
        {5, {512, 768, 1024}, 8, 40, 20, 1.0f, 1.0f, 8, true, false},
        {6, {512, 768, 1024}, 8, 40, 20, 1.0f, 1.0f, 8, false, true},
        {7, {256, 512, 768}, 15, 50, 25, 3.0f, 7.5f, 0, false, true},
        {9, {256, 512, 1024}, 1, 8, 4, 1.0f, 1.0f, 12, false, false}, // past the last model: the first one's row
    };
    for (const FCase& Case : Cases)
    {
        const FStableDiffusionModelInfo Info = UStableDiffusionCppSubsystem::GetModelInfo(EModel(Case.Model));
        EXPECT_EQ(Info.Sizes, Case.Sizes) << Case.Model;
        EXPECT_EQ(Info.DefaultSize, 512) << Case.Model;
        EXPECT_EQ(Info.MinSteps, Case.MinSteps) << Case.Model;
        EXPECT_EQ(Info.MaxSteps, Case.MaxSteps) << Case.Model;
        EXPECT_EQ(Info.DefaultSteps, Case.DefaultSteps) << Case.Model;
        EXPECT_FLOAT_EQ(Info.MinCfg, Case.MinCfg) << Case.Model;
        EXPECT_FLOAT_EQ(Info.MaxCfg, Case.Model == 7 ? 12.0f : 10.0f) << Case.Model;
        EXPECT_FLOAT_EQ(Info.DefaultCfg, Case.DefaultCfg) << Case.Model;
        // Together with the tier test this gives the rule for a known card: a model runs low when
        // the card's tier is not above this value. Model 0 has 12, so it is low at 12 GiB and not
        // at 16; models 1 and 7 have 0 and are not low on any card tried.
        EXPECT_EQ(Info.VramTierGB, Case.Tier) << Case.Model;
        EXPECT_EQ(Info.bSupportsImgEdit, Case.bEdit) << Case.Model;
        EXPECT_EQ(Info.bSupportsInpaint, Case.bInpaint) << Case.Model;
    }
}

TEST(StableDiffusionCatalogue, WeightFilesFillTheirSlotsFromTheHub)
{
    using ERole = EStableDiffusionFileRole;
    const std::vector<FStableDiffusionWeightFile> Schnell = UStableDiffusionCppSubsystem::GetModelFiles(EModel::FLUX1_Schnell);
    // Stops the test here if the count is wrong, because the lines below index the rows up to 3.
    ASSERT_EQ(Schnell.size(), 4u);
    EXPECT_EQ(Schnell[0].Role, ERole::DiffusionModel);
    EXPECT_EQ(Schnell[0].URL, "https://huggingface.co/leejet/FLUX.1-schnell-gguf/resolve/main/flux1-schnell-q4_k.gguf");
    EXPECT_EQ(Schnell[1].Role, ERole::Vae);
    EXPECT_EQ(Schnell[1].URL, "https://huggingface.co/Comfy-Org/z_image_turbo/resolve/main/split_files/vae/ae.safetensors");
    EXPECT_EQ(Schnell[2].Role, ERole::ClipL);
    EXPECT_EQ(Schnell[3].Role, ERole::T5Xxl);
    EXPECT_EQ(Schnell[3].URL, "https://huggingface.co/comfyanonymous/flux_text_encoders/resolve/main/t5xxl_fp16.safetensors");

    // One remote VAE, stored under two names; the language model is the text generator's file.
    EXPECT_EQ(FileNames(EModel::Z_Image_Turbo),
              (std::vector<FString>{"z_image_turbo-Q4_K.gguf", "z_image_ae.safetensors", "Qwen3-4B-Instruct-2507-Q4_K_M.gguf"}));
    EXPECT_EQ(UStableDiffusionCppSubsystem::GetModelFiles(EModel::Z_Image_Turbo)[1].URL, Schnell[1].URL);
    EXPECT_EQ(FileNames(EModel::FLUX2_Klein_4B),
              (std::vector<FString>{"flux-2-klein-4b-Q4_0.gguf", "flux2_small_decoder.safetensors", "Qwen3-4B-Q4_K_M.gguf"}));
    const std::vector<FStableDiffusionWeightFile> Inpainting = UStableDiffusionCppSubsystem::GetModelFiles(EModel::SD2_Inpainting);
    ASSERT_EQ(Inpainting.size(), 1u);
    EXPECT_EQ(Inpainting[0].Role, ERole::FullModel);
    // The local name differs from the last part of the address, so the file is looked up under
    // this name and not under the remote one.
    EXPECT_EQ(Inpainting[0].FileName, "sd-v2-inpainting-ema.safetensors");
    EXPECT_EQ(Inpainting[0].URL, "https://huggingface.co/webui/stable-diffusion-2-inpainting/resolve/main/512-inpainting-ema.safetensors");
    // A number past the last model gets no files, although GetModelInfo answers it with the first
    // model's row.
    EXPECT_TRUE(UStableDiffusionCppSubsystem::GetModelFiles(EModel(9)).empty());

    // The hub and the individual accounts are settings.
    FStableDiffusionModelSettings::Get().ModelHubBaseAddress = "http://mirror.local";
    FStableDiffusionModelSettings::Get().Flux1SchnellAccount = "someone";
    // The address follows the settings at the time of the call, so the change shows at once. Only
    // the base and the account are replaced; the repository and file parts stay.
    EXPECT_EQ(UStableDiffusionCppSubsystem::GetModelFiles(EModel::FLUX1_Schnell)[0].URL,
              "http://mirror.local/someone/FLUX.1-schnell-gguf/resolve/main/flux1-schnell-q4_k.gguf");
    // Back to the defaults, or later tests would build their addresses on the mirror. The check
    // above is an EXPECT, so this line is reached even when it fails.
    FStableDiffusionModelSettings::Get() = FStableDiffusionModelSettings();
}
