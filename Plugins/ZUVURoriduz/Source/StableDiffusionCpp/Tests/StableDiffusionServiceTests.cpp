// Local image generation end to end on the stand-in library: module start, the weights check,
// the context load with its options, text to image, image edit and inpaint with the images the
// stand-in makes from them, context reuse, the library's odd results, the refusals of bad
// requests, failed and cancelled downloads, shut-down with work queued, and a missing library.

#include "StableDiffusionTestFixture.h"
#include "LocalHttpServer.h"

#include <algorithm>
#include <thread>

using EModel = EStableDiffusionModel;

TEST_F(StableDiffusionTest, GeneratesEditsAndInpaintsThroughTheLibrary)
{
    START_ON_FAKE_LIBRARY();
    EXPECT_EQ(Log.Count("LogStableDiffusionCpp", "stable-diffusion.cpp loaded (backend=Auto, version=fake-1.0, ggml backends=1)"), 1);
    for (EModel Model : {EModel::SD_Turbo, EModel::FLUX2_Klein_4B, EModel::SD2_Inpainting})
        WriteWeights(Model);
    int32 Completed = 0;
    // Adds one for each Completed report. The total of 3 below means one report per model and not
    // per file, since FLUX2_Klein_4B alone has three files.
    Service->OnWeightsDownloadProgress.AddLambda([&](const FMLWeightsDownloadResult& Report) {
        Completed += Report.Status == EMLWeightsDownloadStatus::Completed;
    });

    FImageResult Generated, Edited, Inpainted;
    // Shared by the three completions, each of which takes the next number, so Order tells in
    // which order the answers came.
    int32 Sequence = 0;
    FStableDiffusionCompletion Completion = Record(Generated, &Sequence);
    Service->RequestGenerate("a red cube", RequestFor(EModel::SD_Turbo), std::move(Completion));
    EXPECT_FALSE(Completion) << "the completion is moved in";
    Service->RequestImgEdit("invert it", Pattern(4, 4), RequestFor(EModel::FLUX2_Klein_4B, 8, 8), Record(Edited, &Sequence));
    // Four bytes a pixel in the order B, G, R, A, so red is at offset 2: pixel (1, 0) has it at
    // byte 6. The right half is left as constructed and must count as unmasked.
    FImage Mask(8, 8, ERawImageFormat::BGRA8);
    for (int32 Y = 0; Y < 8; ++Y)
        for (int32 X = 0; X < 4; ++X)
            Mask.RawData[(size_t(Y) * 8 + X) * 4 + 2] = 255; // red marks the left half
    Service->RequestInpaint("fill", Pattern(8, 8), Mask, RequestFor(EModel::SD2_Inpainting, 512, 512), Record(Inpainted, &Sequence));
    // No task has been pumped since the requests, so no answer has been delivered and all three
    // still count.
    EXPECT_EQ(Service->GetPendingJobCount(), 3);
    // Waiting for the last request is enough, because answers come in the order of the requests,
    // as the Order checks confirm.
    ASSERT_TRUE(Pump([&] { return Inpainted.Calls > 0; }));

    for (const FImageResult* Result : {&Generated, &Edited, &Inpainted})
    {
        EXPECT_EQ(Result->Calls, 1);
        EXPECT_TRUE(Result->bSuccess);
        EXPECT_TRUE(Result->bOnGameThread);
        EXPECT_EQ(Result->Image.Format, ERawImageFormat::BGRA8);
        EXPECT_EQ(Result->Image.GammaSpace, EGammaSpace::sRGB);
    }
    EXPECT_EQ(Generated.Order, 0);
    EXPECT_EQ(Edited.Order, 1);
    EXPECT_EQ(Inpainted.Order, 2);
    EXPECT_EQ(Completed, 3) << "every model's present files are confirmed through the downloader";

    // Text to image: red runs along x, green along y, blue is the seed; alpha 255 for RGB.
    ASSERT_EQ(Generated.Image.SizeX, 64);
    ASSERT_EQ(Generated.Image.SizeY, 32);
    // PixelAt lists blue first, so the seed 7 from RequestFor leads. The two corners show both
    // ramps from end to end: 0 at (0, 0) and 255 at (63, 31).
    EXPECT_EQ(PixelAt(Generated.Image, 0, 0), (std::array<uint8, 4>{7, 0, 0, 255}));
    EXPECT_EQ(PixelAt(Generated.Image, 63, 31), (std::array<uint8, 4>{7, 255, 255, 255}));
    // Edit: the 4x4 source reaches the library as RGB and is sampled up to 8x8.
    ASSERT_EQ(Edited.Image.SizeX, 8);
    // Pixel (6, 2) of the 8x8 result comes from (3, 1) of the 4x4 source, which Pattern fills with
    // B, G, R = 3, 1, 200. Blue and red come back inverted as 252 and 55, so a swap of the two
    // channels on the way would show.
    EXPECT_EQ(PixelAt(Edited.Image, 6, 2), (std::array<uint8, 4>{255 - 3, 1, 255 - 200, 255}));
    // Inpaint: the source's size, whatever the request said; green where the mask's red is set.
    ASSERT_EQ(Inpainted.Image.SizeX, 8);
    ASSERT_EQ(Inpainted.Image.SizeY, 8);
    // x = 1 lies in the masked half. x = 6 lies outside it, where the source's own 6, 5, 200 must
    // come through unchanged.
    EXPECT_EQ(PixelAt(Inpainted.Image, 1, 5), (std::array<uint8, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(Inpainted.Image, 6, 5), (std::array<uint8, 4>{6, 5, 200, 255}));
    // These belong to the inpaint request, the last to run. RequestFor sets neither steps nor
    // guidance, so 25 and 7.5 come from the catalogue.
    const sd_img_gen_params_t Last = Fake.LastGenerationParams();
    EXPECT_EQ(Last.width, 8);
    EXPECT_FLOAT_EQ(Last.strength, 1.0f);
    EXPECT_EQ(Last.sample_steps, 25) << "the inpainting model's preset";
    EXPECT_FLOAT_EQ(Last.txt_cfg, 7.5f);

    EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "Generated 64x32 image (model=1, steps=1, channels=3)"), 1);
    EXPECT_EQ(Log.CountExact("LogStableDiffusionCpp", "generating with the stand-in library"), 3)
        << "the library's own lines arrive through the hook, trailing white space removed";
    // One load for each of the three models: a context is not shared between models.
    EXPECT_EQ(Fake.ContextsCreated(), 3);
}

TEST_F(StableDiffusionTest, ContextOptionsFollowTheModelAndAreKeptBetweenJobs)
{
    START_ON_FAKE_LIBRARY();
    WriteWeights(EModel::SD_Turbo);
    WriteWeights(EModel::FLUX1_Kontext_Dev);

    struct FStep
    {
        EModel Model;
        bool bLowVram;
        int32 ContextsAfter;
    };
    // The same model with the same flag keeps its context, so the count stays at 1. A changed flag
    // loads again and gives 2, and a changed model gives 3.
    const std::vector<FStep> Steps = {
        {EModel::SD_Turbo, false, 1}, {EModel::SD_Turbo, false, 1}, {EModel::SD_Turbo, true, 2}, {EModel::FLUX1_Kontext_Dev, false, 3}};
    for (const FStep& Step : Steps)
    {
        FStableDiffusionRequest Request = RequestFor(Step.Model);
        Request.bLowVram = Step.bLowVram;
        FImageResult Result;
        // Each step is pumped to its end before the next, so the parameters read below are those
        // in force for this step.
        Service->RequestGenerate("x", Request, Record(Result));
        ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
        EXPECT_TRUE(Result.bSuccess);
        EXPECT_EQ(Fake.ContextsCreated(), Step.ContextsAfter) << "model " << int32(Step.Model) << " low " << Step.bLowVram;
        const sd_ctx_params_t Params = Fake.LastContextParams();
        EXPECT_EQ(Params.offload_params_to_cpu, Step.bLowVram);
        EXPECT_EQ(Params.n_threads, -1);
        // A kept context needs its weights for the next job, so the library must not release them
        // after the first.
        EXPECT_FALSE(Params.free_params_immediately);
        EXPECT_TRUE(Params.diffusion_flash_attn);
    }
    // The last load: an editing FLUX.1 model with its four files in their slots.
    const sd_ctx_params_t Flux = Fake.LastContextParams();
    EXPECT_FALSE(Flux.vae_decode_only) << "an editing model needs the encoder";
    EXPECT_TRUE(Flux.keep_clip_on_cpu);
    EXPECT_EQ(FString(Fake.LastDiffusionPath()), UMLWeightsDownloaderSubsystem::GetWeightFilePath("flux1-kontext-dev-Q3_K_M.gguf"))
        << "an unknown card takes the small quantisation";
    // The FLUX.1 file goes into the diffusion model slot, so the slot for a full model must stay
    // empty.
    EXPECT_EQ(FString(Fake.LastModelPath()), "");
    EXPECT_FLOAT_EQ(Fake.LastGenerationParams().distilled_guidance, 2.5f);
    // Three contexts were created; the first two were freed when they were replaced, and the
    // worker still holds the third.
    EXPECT_EQ(Fake.ContextsFreed(), 2) << "one context at a time";
    Service->Deinitialize();
    EXPECT_EQ(Fake.ContextsFreed(), 3) << "the worker frees its context when it ends";
}

TEST_F(StableDiffusionTest, LibraryResultsAreCheckedBeforeTheyBecomeImages)
{
    START_ON_FAKE_LIBRARY();
    WriteWeights(EModel::SD_Turbo);
    struct FCase
    {
        int32 Channels;
        bool bNull;
        bool bSuccess;
        uint8 Alpha;
        const char* Message;
    };
    // Three channels get an alpha of 255, while four keep the library's own, here 128. Any message
    // is checked only for the failing cases.
    const std::vector<FCase> Cases = {
        {3, false, true, 255, nullptr},
        {4, false, true, 128, nullptr},
        {2, false, false, 0, "Unexpected channel count 2"},
        {3, true, false, 0, "generate_image returned null"},
    };
    for (const FCase& Case : Cases)
    {
        // Both settings stay in force until changed, so every case sets both and none inherits
        // from the one before.
        Fake.SetResultChannels(Case.Channels);
        Fake.SetReturnNull(Case.bNull);
        FImageResult Result;
        FStableDiffusionRequest Request = RequestFor(EModel::SD_Turbo, 4, 4);
        // Asks for two images, although a completion carries a single FImage.
        Request.BatchCount = 2;
        Service->RequestGenerate("x", Request, Record(Result));
        ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
        EXPECT_EQ(Result.bSuccess, Case.bSuccess) << Case.Channels;
        if (Case.bSuccess)
            EXPECT_EQ(PixelAt(Result.Image, 1, 1)[3], Case.Alpha);
        else
        {
            // A failure delivers an empty image, without size or bytes.
            EXPECT_EQ(Result.Image.SizeX, 0);
            EXPECT_TRUE(Result.Image.RawData.empty());
            EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", Case.Message), 1);
        }
    }
}

TEST_F(StableDiffusionTest, BadRequestsFailOnceOnTheGameThread)
{
    START_ON_FAKE_LIBRARY();
    // Only the models of the queued cases need files; the other cases are refused before any
    // weights matter.
    WriteWeights(EModel::FLUX2_Klein_4B);
    WriteWeights(EModel::SD2_Inpainting);
    FImage Wide16(4, 4, ERawImageFormat::RGBA16);
    FImage GreyMask(8, 8, ERawImageFormat::G8);
    struct FCase
    {
        const char* Name;
        std::function<void(FStableDiffusionCompletion&&)> Request;
        const char* Message; // null: no log line at all
        // True when the fault is found only by the worker, after the job was queued; false when
        // the request is refused at once and no worker is started for it.
        bool bQueued;
    };
    const std::vector<FCase> Cases = {
        {"edit with a model that does not edit",
         [&](FStableDiffusionCompletion&& C) { Service->RequestImgEdit("x", Pattern(4, 4), RequestFor(EModel::FLUX1_Fill_Dev), std::move(C)); },
         nullptr, false},
        {"inpaint with a model that does not inpaint",
         [&](FStableDiffusionCompletion&& C) { Service->RequestInpaint("x", Pattern(4, 4), Pattern(4, 4), RequestFor(EModel::SDXL_Turbo), std::move(C)); },
         "RequestInpaint: model 0 does not support inpaint (bSupportsInpaint=false)", false},
        {"mask of another size",
         [&](FStableDiffusionCompletion&& C) {
             Service->RequestInpaint("x", Pattern(512, 512), Pattern(512, 256), RequestFor(EModel::SD2_Inpainting), std::move(C));
         },
         "RequestInpaint: SourceImage (512x512) and MaskImage (512x256) must have matching, non-zero dimensions", false},
        {"empty images",
         [&](FStableDiffusionCompletion&& C) { Service->RequestInpaint("x", FImage(), FImage(), RequestFor(EModel::SD2_Inpainting), std::move(C)); },
         "RequestInpaint: SourceImage (0x0) and MaskImage (0x0) must have matching, non-zero dimensions", false},
        {"edit source in a 16-bit format",
         [&](FStableDiffusionCompletion&& C) { Service->RequestImgEdit("x", Wide16, RequestFor(EModel::FLUX2_Klein_4B), std::move(C)); },
         "FImage must be ERawImageFormat::BGRA8 (got format 3)", true},
        {"empty edit source",
         [&](FStableDiffusionCompletion&& C) { Service->RequestImgEdit("x", FImage(), RequestFor(EModel::FLUX2_Klein_4B), std::move(C)); },
         "RequestImgEdit: the source image is empty", true},
        {"grey mask",
         [&](FStableDiffusionCompletion&& C) { Service->RequestInpaint("x", Pattern(8, 8), GreyMask, RequestFor(EModel::SD2_Inpainting), std::move(C)); },
         "RequestInpaint: MaskImage must be ERawImageFormat::BGRA8 (got format 0)", true},
    };
    for (const FCase& Case : Cases)
    {
        FImageResult Result;
        // The refused cases stand first in the list, while there is no worker yet, so one started
        // by mistake would show. After the first queued case this is true for the rest.
        const bool bHadWorker = Service->HasWorker();
        Case.Request(Record(Result));
        EXPECT_EQ(Result.Calls, 0) << Case.Name << ": never from inside the request";
        EXPECT_EQ(Service->HasWorker(), bHadWorker || Case.bQueued) << Case.Name;
        ASSERT_TRUE(Pump([&] { return Result.Calls > 0; })) << Case.Name;
        // One more round of tasks, so that a second answer would be seen by the count below.
        FGameThreadTasks::ProcessPending();
        EXPECT_EQ(Result.Calls, 1) << Case.Name;
        EXPECT_FALSE(Result.bSuccess) << Case.Name;
        EXPECT_TRUE(Result.bOnGameThread) << Case.Name;
        if (Case.Message)
            EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", Case.Message), 1) << Case.Name;
        else
            EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "image edit"), 0) << Case.Name;
    }
    // FLUX2_Klein_4B serves both edit cases with one context, and the grey mask needs a second for
    // SD2_Inpainting.
    EXPECT_EQ(Fake.ContextsCreated(), 2) << "the queued ones loaded their model; none of them generated";
}

TEST_F(StableDiffusionTest, MissingWeightsAreFetchedAgainButABrokenModelIsNotReloaded)
{
    START_ON_FAKE_LIBRARY();
    FLocalHttpServer Server;
    // The question mark turns the rest of each address, account and file name included, into a
    // query, so the server sees the same path whatever file is asked for.
    FStableDiffusionModelSettings::Get().ModelHubBaseAddress = Server.URL("/missing?");
    for (int32 Attempt = 0; Attempt < 2; ++Attempt)
    {
        FImageResult Result;
        Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
        ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
        EXPECT_FALSE(Result.bSuccess);
    }
    EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "weights download failed for model 1"), 2);
    // Counted where the download starts: a busy machine may drop a connection before the server
    // sees the request, which fails the attempt just the same.
    EXPECT_EQ(Log.Count("LogMLWeightsDownloader", "downloading http"), 2) << "a failed download is not remembered";

    // The files now exist, so the download step passes and the failure moves on to the loading of
    // the model.
    WriteWeights(EModel::SD_Turbo, "corrupt");
    for (int32 Attempt = 0; Attempt < 2; ++Attempt)
    {
        FImageResult Result;
        Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
        ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
        EXPECT_FALSE(Result.bSuccess);
    }
    EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "new_sd_ctx failed for model 1"), 1) << "the same failed load is not tried again";
    // The counter takes in only contexts that were really made, so a failed load leaves it at 0.
    EXPECT_EQ(Fake.ContextsCreated(), 0);

    // Another flag is another attempt, and once the file is sound it loads.
    WriteWeights(EModel::SD_Turbo);
    FStableDiffusionRequest Low = RequestFor(EModel::SD_Turbo);
    Low.bLowVram = true;
    FImageResult Result;
    Service->RequestGenerate("x", Low, Record(Result));
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    EXPECT_TRUE(Result.bSuccess);
}

TEST_F(StableDiffusionTest, CancellingTheDownloadFailsTheWaitingJob)
{
    START_ON_FAKE_LIBRARY();
    FLocalHttpServer Server;
    FStableDiffusionModelSettings::Get().ModelHubBaseAddress = Server.URL("/stall?");
    EXPECT_FALSE(Service->CancelWeightsDownload()) << "no worker yet";

    FImageResult Result;
    Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
    // A recorded header means that the server has the request, so the cancel below falls into a
    // running download and not before it.
    ASSERT_TRUE(Pump([&] { return !Server.RangeHeaders().empty(); }));
    EXPECT_TRUE(Service->CancelWeightsDownload());
    // Far shorter than the usual limit, and the server is released only afterwards, so the answer
    // has to come from the cancel itself.
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }, 5.0));
    Server.Release();
    EXPECT_FALSE(Result.bSuccess);
    EXPECT_TRUE(Result.bOnGameThread);
    EXPECT_FALSE(Service->CancelWeightsDownload()) << "no wait is active any more";
}

TEST_F(StableDiffusionTest, ShutDownAnswersRunningAndQueuedRequestsOnce)
{
    START_ON_FAKE_LIBRARY();
    WriteWeights(EModel::SD_Turbo);
    // Holds the first job inside the library long enough for shut-down to find one request running
    // and two queued.
    Fake.SetDelayMs(300);
    // Sized before the requests, because each completion refers to its element and a growing
    // vector would move them.
    std::vector<FImageResult> Results(3);
    for (FImageResult& Result : Results)
        Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
    ASSERT_TRUE(Pump([&] { return Fake.ContextsCreated() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the library call

    Service->Deinitialize();
    EXPECT_FALSE(Service->HasWorker());
    // The queue is already empty here, though the three answers still wait as tasks for the game
    // thread.
    EXPECT_EQ(Service->GetPendingJobCount(), 0);
    for (const FImageResult& Result : Results)
        EXPECT_EQ(Result.Calls, 0) << "answers come later, on the game thread";
    ASSERT_TRUE(Pump([&] { return std::all_of(Results.begin(), Results.end(), [](const FImageResult& R) { return R.Calls > 0; }); }));
    FGameThreadTasks::ProcessPending();
    for (const FImageResult& Result : Results)
    {
        EXPECT_EQ(Result.Calls, 1);
        // The request that was running fails like the queued ones, even though its library call
        // had begun.
        EXPECT_FALSE(Result.bSuccess);
        EXPECT_TRUE(Result.bOnGameThread);
    }
}

TEST_F(StableDiffusionTest, ShutDownReleasesAWorkerWaitingForWeights)
{
    START_ON_FAKE_LIBRARY();
    FLocalHttpServer Server;
    FStableDiffusionModelSettings::Get().ModelHubBaseAddress = Server.URL("/stall?");
    FImageResult Result;
    Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
    ASSERT_TRUE(Pump([&] { return !Server.RangeHeaders().empty(); }));
    const auto Start = std::chrono::steady_clock::now();
    // The server still holds back its reply, so this can return only if it breaks the worker's
    // wait.
    Service->Deinitialize();
    // Not a measure of speed: the stalled server never answers by itself.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 60.0);
    Server.Release();
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Result.Calls, 1);
    EXPECT_FALSE(Result.bSuccess);
    EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "weights download failed"), 0) << "a shut-down is no download failure";
}

TEST_F(StableDiffusionTest, WithoutTheLibraryEveryRequestFails)
{
    const FString Empty = DataHome + "/empty";
    IFileManager::Get().MakeDirectory(Empty.c_str(), true);
    // These settings are process-wide; the fixture copied them in SetUp and puts them back in
    // TearDown.
    FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
    Current.PluginBaseDir = DataHome;
    // The ggml folder stays valid, so the image library is the only one that cannot be found.
    Current.GgmlDirectory = FakeDir();
    Current.LibraryDirectories["StableDiffusionCpp"] = Empty;
    FModuleManager::Get().LoadModule("StableDiffusionCpp");
    EXPECT_EQ(Log.Count("LogStableDiffusionCpp", "Failed to load libstable-diffusion.so from " + Empty), 1);
    // The module itself counts as loaded even without its library, so callers must ask
    // IsNativeLoaded.
    ASSERT_NE(FStableDiffusionCppModule::GetLoaded(), nullptr);
    EXPECT_FALSE(FStableDiffusionCppModule::GetLoaded()->IsNativeLoaded());
    // A failed start keeps no library handles, although the ggml folder was valid.
    EXPECT_TRUE(FStableDiffusionCppModule::GetLoaded()->GetLibraries().DllHandles.empty());

    FImageResult Result;
    // Fake is not bound in this test, so its exports must not be called here; the log and the
    // result have to show the failure.
    Service->RequestGenerate("x", RequestFor(EModel::SD_Turbo), Record(Result));
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    EXPECT_FALSE(Result.bSuccess);
    EXPECT_EQ(Log.Count("LogStableDiffusionCppSubsystem", "Native library not loaded"), 1);
}
