// One-shot segmentation end to end, through the real loader and worker on the fake SAM library:
// visual and text prompts, the masks and their conversion, the model and state cache, refusals,
// failures a user can run into, missing and cancelled weights, and shut-down with work queued.

#include "Sam3CppTestFixture.h"

#include "LocalHttpServer.h"

#include <filesystem>

namespace
{
// The default point lies far enough inside a 64 x 48 image for the fake's whole square: 8 to 13 by
// 10 to 15, 25 pixels.
FSam3SegmentRequest PointRequest(float X = 10.0f, float Y = 12.0f)
{
    FSam3SegmentRequest Request;
    Request.PositivePoints = {FVector2f(X, Y)};
    return Request;
}
} // namespace

// Queues four requests before pumping any answer, then checks each answer against the rectangle
// the fake library derives from its prompt, and finally what the library saw and still holds.
TEST_F(Sam3CppTest, SegmentsPointAndBoxPromptsIntoMasksInRequestOrder)
{
    ASSERT_TRUE(StartModule());
    WriteWeights(ESam3Model::SAM2_1_HieraTiny);
    struct FCase
    {
        const char* Name;
        FSam3SegmentRequest Request;
        int32 Masks;
        FBox2f Box;
        bool bLibrarySawBox;
    };
    FSam3SegmentRequest BoxOnly;
    BoxOnly.bUseBox = true;
    // Whole numbers inside the image, so neither truncation nor clamping changes them: 16 x 10,
    // 160 pixels.
    BoxOnly.Box = {4.0f, 6.0f, 20.0f, 16.0f};
    FSam3SegmentRequest BoxIgnored = PointRequest();
    BoxIgnored.Box = {1.0f, 1.0f, 30.0f, 30.0f}; // not asked for with bUseBox
    // The fake library counts negative points but does not draw with them, so the expected mask is
    // that of the plain point.
    BoxIgnored.NegativePoints = {FVector2f(40.0f, 40.0f)};
    FSam3SegmentRequest Multi = PointRequest(30.0f, 20.0f);
    Multi.bMultimask = true;
    // The expected boxes follow from the fake's rule of two pixels before the point and three
    // after, the maximum being exclusive: (30, 20) gives 28 to 33 by 18 to 23.
    const std::vector<FCase> Cases = {
        {"point", PointRequest(), 1, FBox2f(FVector2f(8, 10), FVector2f(13, 15)), false},
        {"box only", BoxOnly, 1, FBox2f(FVector2f(4, 6), FVector2f(20, 16)), true},
        {"box not used", BoxIgnored, 1, FBox2f(FVector2f(8, 10), FVector2f(13, 15)), false},
        {"multimask", Multi, 3, FBox2f(FVector2f(28, 18), FVector2f(33, 23)), false},
    };

    EXPECT_FALSE(Service->HasWorker()) << "the worker starts on first use";
    // Sized in advance because the pending completions write into these elements; growing the
    // vector later could move them.
    std::vector<FSegmentOutcome> Outcomes(Cases.size());
    // Shared by the four completions, so each outcome gets its place in the overall order of
    // arrival.
    int32 Sequence = 0;
    for (size_t I = 0; I < Cases.size(); ++I)
    {
        FSam3SegmentCompletion Completion = Record(Outcomes[I], &Sequence);
        Service->RequestSegment(TestImage(), Cases[I].Request, std::move(Completion));
        EXPECT_FALSE(Completion) << "the completion is moved in";
    }
    EXPECT_TRUE(Service->HasWorker());
    EXPECT_TRUE(Service->IsBusy());
    EXPECT_EQ(Outcomes[0].Calls, 0) << "a request never answers from inside the call";

    // Waiting for the last outcome is enough, since answers come in request order; the loop below
    // then proves that for each one.
    ASSERT_TRUE(PumpUntilCalled(Outcomes.back()));
    for (size_t I = 0; I < Cases.size(); ++I)
    {
        SCOPED_TRACE(Cases[I].Name);
        const FSegmentOutcome& Outcome = Outcomes[I];
        EXPECT_EQ(Outcome.Calls, 1);
        EXPECT_TRUE(Outcome.bSuccess);
        EXPECT_TRUE(Outcome.bOnGameThread);
        EXPECT_EQ(Outcome.Order, int32(I)) << "completions arrive in request order";
        // The multimask case keeps its masks of 0.6 and 0.3 with none filtered, although 0.3 lies
        // below the default MinScore of 0.5 seen in the text prompt test: the score limit does not
        // apply to visual prompts.
        ASSERT_EQ(int32(Outcome.Result.Masks.size()), Cases[I].Masks);
        EXPECT_EQ(Outcome.Result.NumFiltered, 0);
        const FSam3Mask& Mask = Outcome.Result.Masks[0];
        EXPECT_EQ(Mask.Width, 64);
        EXPECT_EQ(Mask.Height, 48);
        EXPECT_EQ(Mask.Box.Min, Cases[I].Box.Min);
        EXPECT_EQ(Mask.Box.Max, Cases[I].Box.Max);
        EXPECT_TRUE(Mask.Box.bIsValid);
        EXPECT_FLOAT_EQ(Mask.Score, 0.9f);
        EXPECT_FLOAT_EQ(Mask.AuxValue1, 0.25f);
        EXPECT_FLOAT_EQ(Mask.AuxValue2, 0.75f);
        EXPECT_EQ(Mask.InstanceId, -1);
        const FBox2f& Box = Cases[I].Box;
        // The area equals width times height because the box maximum is exclusive. A bounding box
        // alone would not reveal holes or stray pixels in the mask.
        EXPECT_EQ(CountInside(Mask), int32((Box.Max.X - Box.Min.X) * (Box.Max.Y - Box.Min.Y)));
    }
    EXPECT_FALSE(Service->IsBusy());
    EXPECT_FALSE(Fake->bLastUseBox) << "the last request's box was not asked for";
    EXPECT_FLOAT_EQ(Fake->LastBox[2], 0.0f);
    // Four requests with the same model, thread count and state parameter share one load and one
    // state.
    EXPECT_EQ(Fake->LoadCalls, 1) << "the model stays loaded between requests";
    EXPECT_EQ(Fake->CreateStateCalls, 1);
    EXPECT_EQ(Fake->LastThreads, 4);
    EXPECT_EQ(Fake->LastSeed, 42);
    EXPECT_TRUE(Fake->bLastEnabled);
    EXPECT_EQ(FString(Fake->LastModelPath), WeightPath(ESam3Model::SAM2_1_HieraTiny));
    EXPECT_EQ(Fake->LastImageChannels, 3);
    EXPECT_EQ(Fake->LastFirstPixel[0], 30) << "BGRA becomes RGB";
    EXPECT_EQ(Fake->LastFirstPixel[2], 10);
    EXPECT_EQ(Fake->LiveResults, 0) << "every library result is released";
    // Three single-mask requests and one multimask request account for the four jobs.
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "Segmented (64x48, model=0, mode=PVS) → 1 mask(s)"), 3);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "Segmented (64x48, model=0, mode=PVS) → 3 mask(s)"), 1);

    // A grey image is spread over the three channels.
    FImage Grey(8, 8, ERawImageFormat::G8);
    // One value throughout, so the three channel checks below do not depend on which pixel is
    // read.
    std::fill(Grey.RawData.begin(), Grey.RawData.end(), uint8(77));
    FSegmentOutcome GreyOutcome;
    Service->RequestSegment(Grey, PointRequest(3, 3), Record(GreyOutcome));
    ASSERT_TRUE(PumpUntilCalled(GreyOutcome));
    EXPECT_TRUE(GreyOutcome.bSuccess);
    EXPECT_EQ(Fake->LastFirstPixel[0], 77);
    EXPECT_EQ(Fake->LastFirstPixel[1], 77);
    EXPECT_EQ(Fake->LastFirstPixel[2], 77);
}

// Runs one text request twice with different score limits, then once more on a model file that
// cannot take text.
TEST_F(Sam3CppTest, TextPromptsKeepTheMasksScoringAtLeastMinScore)
{
    ASSERT_TRUE(StartModule());
    WriteWeights(ESam3Model::SAM3_Full);
    FSam3SegmentRequest Request;
    Request.Model = ESam3Model::SAM3_Full;
    Request.PromptMode = ESam3PromptMode::PCS;
    Request.TextPrompt = "handle";
    Request.PositiveBoxes = {FBox2f(FVector2f(1, 1), FVector2f(5, 5))};
    Request.PcsThreshold = 0.3f;
    Fake->NumTextMasks = 3;
    // The scores are out of order on purpose: with the default limit of 0.5 the middle one drops
    // out, and the other two must keep their order without being sorted.
    Fake->TextScores[0] = 0.9f;
    Fake->TextScores[1] = 0.4f;
    Fake->TextScores[2] = 0.6f;

    FSegmentOutcome Some;
    Service->RequestSegment(TestImage(), Request, Record(Some));
    ASSERT_TRUE(PumpUntilCalled(Some));
    EXPECT_TRUE(Some.bSuccess);
    ASSERT_EQ(Some.Result.Masks.size(), 2u);
    EXPECT_FLOAT_EQ(Some.Result.Masks[0].Score, 0.9f) << "the library's order is kept";
    EXPECT_FLOAT_EQ(Some.Result.Masks[1].Score, 0.6f);
    EXPECT_EQ(Some.Result.NumFiltered, 1);
    EXPECT_EQ(FString(Fake->LastText), "handle");
    EXPECT_FLOAT_EQ(Fake->LastThresholds[0], 0.1f) << "the library is asked low; MinScore is applied here";
    // PcsThreshold arrives as the library's second threshold; it has no part in the filtering by
    // MinScore.
    EXPECT_FLOAT_EQ(Fake->LastThresholds[1], 0.3f);
    EXPECT_EQ(Fake->LastPositiveBoxes, 1);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "mode=PCS) → 2 mask(s) [1 filtered below score 0.500]"), 1);

    // Above the best score of 0.9, so the three masks are filtered and the list is empty.
    Request.MinScore = 0.95f;
    FSegmentOutcome None;
    Service->RequestSegment(TestImage(), Request, Record(None));
    ASSERT_TRUE(PumpUntilCalled(None));
    EXPECT_TRUE(None.bSuccess) << "no mask above the score is still a success";
    EXPECT_TRUE(None.Result.Masks.empty());
    EXPECT_EQ(None.Result.NumFiltered, 3);

    // A model file that only takes visual prompts.
    Service->RequestUnloadModel();
    // The unload queued just before makes the next request load this new file. The requested model
    // is still SAM3_Full, so the refusal has to come from what the loaded model says of itself.
    WriteWeights(ESam3Model::SAM3_Full, std::string(FakeSam3ModelMagic) + " visual-only");
    FSegmentOutcome Visual;
    Service->RequestSegment(TestImage(), Request, Record(Visual));
    ASSERT_TRUE(PumpUntilCalled(Visual));
    EXPECT_FALSE(Visual.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "PCS (text) prompt requires SAM3_Full; current model is visual-only"), 1);
}

// The requested model alone rules out text here, so no weights are written and no worker is needed
// to answer.
TEST_F(Sam3CppTest, RefusedRequestsAnswerFalseOnTheGameThreadWithoutQueueing)
{
    ASSERT_TRUE(StartModule());
    FSam3SegmentRequest TextOnVisual;
    TextOnVisual.Model = ESam3Model::SAM3_Visual;
    TextOnVisual.PromptMode = ESam3PromptMode::PCS;
    TextOnVisual.TextPrompt = "cup";
    FSegmentOutcome Refused;
    Service->RequestSegment(TestImage(), TextOnVisual, Record(Refused));
    EXPECT_EQ(Refused.Calls, 0) << "never from inside the request";
    Service->RequestUnloadModel();
    // RequestUnloadModel must not start a worker either, which is why it is called before this
    // check.
    EXPECT_FALSE(Service->HasWorker()) << "nothing was queued, and an unload before any work does nothing";
    ASSERT_TRUE(PumpUntilCalled(Refused));
    EXPECT_FALSE(Refused.bSuccess);
    EXPECT_TRUE(Refused.bOnGameThread);
    EXPECT_TRUE(Refused.Result.Masks.empty());
}

// Each case spoils one thing in an otherwise good request. The cases run on the same service, so
// each also shows that the failure before it left nothing broken.
TEST_F(Sam3CppTest, FailuresOfAJobAreReportedAndTheNextJobRuns)
{
    ASSERT_TRUE(StartModule());
    struct FCase
    {
        const char* Name;
        // Receives copies made for the case, so changes to the image or request end with it;
        // changes to the fake library or the weight files do not.
        std::function<void(FImage&, FSam3SegmentRequest&)> Prepare;
        FString Message;
    };
    // The numbers in the short image message come from 64 x 48 x 4 = 12288 bytes less the one
    // removed. An empty Message means that just the failed answer is checked, not the log.
    const std::vector<FCase> Cases = {
        {"no prompt", [](FImage&, FSam3SegmentRequest& R) { R.PositivePoints.clear(); }, "PVS request has no points and no box"},
        {"16-bit image", [](FImage& I, FSam3SegmentRequest&) { I = FImage(8, 8, ERawImageFormat::RGBA16); },
         "ToSam3Image: unsupported FImage format 3 (use BGRA8 or G8)"},
        {"short image bytes", [](FImage& I, FSam3SegmentRequest&) { I.RawData.resize(I.RawData.size() - 1); },
         "ToSam3Image: 12287 byte(s) do not hold a 64x48 image (12288 needed)"},
        {"empty image", [](FImage& I, FSam3SegmentRequest&) { I = FImage(); }, ""},
        {"encoding fails", [this](FImage&, FSam3SegmentRequest&) { Fake->bFailEncode = true; }, "sam3_encode_image failed"},
        {"not a model file", [this](FImage&, FSam3SegmentRequest& R) {
             // Another model is chosen so that the cached one cannot serve the request. The file
             // lacks the opening text the fake library looks for, and its loader returns null.
             R.Model = ESam3Model::EdgeTAM;
             WriteWeights(ESam3Model::EdgeTAM, "not a model");
         },
         "sam3_load_model failed for " + WeightPath(ESam3Model::EdgeTAM)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        WriteWeights(ESam3Model::SAM2_1_HieraTiny);
        // Undoes the encoding case, whose switch would otherwise fail the case after it for the
        // wrong reason.
        Fake->bFailEncode = false;
        FImage Image = TestImage();
        FSam3SegmentRequest Request = PointRequest();
        Case.Prepare(Image, Request);
        FSegmentOutcome Outcome;
        Service->RequestSegment(Image, Request, Record(Outcome));
        ASSERT_TRUE(PumpUntilCalled(Outcome));
        EXPECT_EQ(Outcome.Calls, 1);
        EXPECT_FALSE(Outcome.bSuccess);
        EXPECT_TRUE(Outcome.Result.Masks.empty());
        if (!Case.Message.empty())
        {
            // The log is not cleared between cases, so a count of one also shows that no other
            // case logged this message.
            EXPECT_EQ(Log.Count("LogSam3CppSubsystem", Case.Message), 1);
        }
    }
    Fake->bFailEncode = false;
    FSegmentOutcome Recovered;
    Service->RequestSegment(TestImage(), PointRequest(), Record(Recovered));
    ASSERT_TRUE(PumpUntilCalled(Recovered));
    EXPECT_TRUE(Recovered.bSuccess) << "a failed job leaves the service usable";
}

// Walks one service through a series of changes and reads the library's call counters after each
// step. The counters add up over the whole test, so the steps depend on their order.
TEST_F(Sam3CppTest, ModelAndStateAreCachedAndAFailedStateIsRetriedOnlyWhenSomethingChanged)
{
    ASSERT_TRUE(StartModule());
    WriteWeights(ESam3Model::SAM2_1_HieraTiny);
    WriteWeights(ESam3Model::SAM3_Visual);
    const auto Run = [this](const FSam3SegmentRequest& Request) {
        FSegmentOutcome Outcome;
        Service->RequestSegment(TestImage(), Request, Record(Outcome));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a lambda that returns bool.
        EXPECT_TRUE(PumpUntilCalled(Outcome));
        return Outcome.bSuccess;
    };
    FSam3SegmentRequest Request = PointRequest();
    EXPECT_TRUE(Run(Request));
    Request.NumThreads = 8;
    EXPECT_TRUE(Run(Request));
    EXPECT_EQ(Fake->LoadCalls, 1) << "another thread count keeps the model";
    EXPECT_EQ(Fake->CreateStateCalls, 2) << "and makes a new state";
    EXPECT_EQ(Fake->LastThreads, 8);
    // Two states were made and one is alive, so the old state was freed when the new one replaced
    // it.
    EXPECT_EQ(Fake->LiveStates, 1);

    // The changed parameter makes the cached state unfit; without it the request would reuse that
    // state and never meet the failure switch.
    Request.StateParam = 3;
    Fake->bFailCreateState = true;
    EXPECT_FALSE(Run(Request));
    EXPECT_FALSE(Run(Request));
    // One call for the first state, one for eight threads and one for the failure. The second
    // failing request adds none.
    EXPECT_EQ(Fake->CreateStateCalls, 3) << "a failed state is not tried again for the same model";
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "sam3_create_state failed"), 1);

    Fake->bFailCreateState = false;
    // The library would succeed now, so the failure can come from nothing but the remembered one.
    EXPECT_FALSE(Run(Request)) << "still latched while nothing changed";
    // A replaced weight file is a new attempt.
    WriteWeights(ESam3Model::SAM2_1_HieraTiny);
    const auto Path = std::filesystem::path(WeightPath(ESam3Model::SAM2_1_HieraTiny).c_str());
    // The rewritten file has the same content and may get the same time stamp on a coarse clock;
    // moving the time two seconds on makes the replacement visible.
    std::filesystem::last_write_time(Path, std::filesystem::last_write_time(Path) + std::chrono::seconds(2));
    EXPECT_TRUE(Run(Request));
    EXPECT_EQ(Fake->LoadCalls, 2);
    // The parameter that failed before reaches the library this time, so the new attempt is made
    // for the pending request and not with older values.
    EXPECT_EQ(Fake->LastStateParam, 3);

    // Another model replaces the first; an unload releases everything.
    Request.Model = ESam3Model::SAM3_Visual;
    EXPECT_TRUE(Run(Request));
    EXPECT_EQ(Fake->LoadCalls, 3);
    // Three loads but one live model: the earlier ones were released on replacement, not kept side
    // by side.
    EXPECT_EQ(Fake->LiveModels, 1);
    Service->RequestUnloadModel();
    // An unload has no completion to wait for, so the test waits until the service has no work
    // left.
    ASSERT_TRUE(Pump([this] { return !Service->IsBusy(); }));
    EXPECT_EQ(Fake->LiveModels, 0);
    EXPECT_EQ(Fake->LiveStates, 0);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "UnloadModel: cached model released"), 1);
}

// No weights are written, so each request has to go to the local server, at an address meant to
// have nothing to give.
TEST_F(Sam3CppTest, WeightsThatCannotBeFetchedFailEachRequestAndAreTriedAgain)
{
    ASSERT_TRUE(StartModule());
    FLocalHttpServer Server;
    FSam3CppModelSettings::Get().ModelHubBaseAddress = Server.URL("/missing?");
    int32 Failures = 0;
    Service->OnWeightsDownloadProgress.AddLambda([&](const FMLWeightsDownloadResult& Report) {
        // Adds 1 for a failed report and 0 for any other status, so progress reports do not
        // disturb the count.
        Failures += Report.Status == EMLWeightsDownloadStatus::Failed;
    });
    for (int32 Attempt = 0; Attempt < 2; ++Attempt)
    {
        FSegmentOutcome Outcome;
        Service->RequestSegment(TestImage(), PointRequest(), Record(Outcome));
        ASSERT_TRUE(PumpUntilCalled(Outcome));
        EXPECT_FALSE(Outcome.bSuccess);
    }
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "weights download failed for sam3 model 0"), 2);
    // Counted where the download starts: a busy machine may drop a connection before the server
    // sees the request, which fails the attempt just the same.
    EXPECT_EQ(Log.Count("LogMLWeightsDownloader", "downloading http"), 2) << "a failed download is not remembered";
    // The report and the job's answer travel to the game thread separately.
    EXPECT_TRUE(Pump([&] { return Failures >= 2; }));
    // The pump stops at two or more, so this exact comparison still catches a surplus report.
    EXPECT_EQ(Failures, 2) << "the download's reports are re-broadcast";
    EXPECT_EQ(Fake->LoadCalls, 0);
}

TEST_F(Sam3CppTest, CancellingTheWeightsDownloadFailsTheWaitingJob)
{
    ASSERT_TRUE(StartModule());
    FLocalHttpServer Server;
    FSam3CppModelSettings::Get().ModelHubBaseAddress = Server.URL("/stall?");
    // Asked before the first request, when there is no download to cancel; the answer must be
    // false rather than a wait.
    EXPECT_FALSE(Service->CancelWeightsDownload()) << "no worker, no wait";

    FSegmentOutcome Outcome;
    Service->RequestSegment(TestImage(), PointRequest(), Record(Outcome));
    // A recorded request shows that the download has reached the server, so the cancel below meets
    // a job that is really waiting.
    ASSERT_TRUE(Pump([&] { return !Server.RangeHeaders().empty(); }));
    EXPECT_TRUE(Service->CancelWeightsDownload());
    ASSERT_TRUE(PumpUntilCalled(Outcome));
    EXPECT_FALSE(Outcome.bSuccess);
    EXPECT_FALSE(Service->CancelWeightsDownload()) << "the wait is over";
    // Released after the job has answered, so it is the cancel and not the server that ended the
    // wait.
    Server.Release();
}

TEST_F(Sam3CppTest, ShutDownAnswersRunningQueuedAndWaitingWorkOnceAndDoesNotBlock)
{
    ASSERT_TRUE(StartModule());
    WriteWeights(ESam3Model::SAM2_1_HieraTiny);
    // Holds the first job inside the encoding long enough for shut-down to find one job running
    // and the other still queued.
    Fake->EncodeDelayMs = 300;
    FSegmentOutcome Running, Queued;
    Service->RequestSegment(TestImage(), PointRequest(), Record(Running));
    Service->RequestSegment(TestImage(), PointRequest(), Record(Queued));
    // The fake library raises this count before it sleeps, so the pump returns while the first job
    // is still in the delay.
    ASSERT_TRUE(Pump([this] { return Fake->EncodeCalls > 0; }));

    Service->Deinitialize();
    EXPECT_FALSE(Service->HasWorker());
    EXPECT_EQ(Running.Calls + Queued.Calls, 0) << "answers come later, on the game thread";
    ASSERT_TRUE(Pump([&] { return Running.Calls > 0 && Queued.Calls > 0; }));
    // One more round after both have answered, so a second call of either completion would show up
    // as a count of 2.
    FGameThreadTasks::ProcessPending();
    for (const FSegmentOutcome* Outcome : {&Running, &Queued})
    {
        EXPECT_EQ(Outcome->Calls, 1);
        // The running job answers false as well, although the fake library is not told to fail its
        // encoding.
        EXPECT_FALSE(Outcome->bSuccess);
        EXPECT_TRUE(Outcome->bOnGameThread);
    }
    EXPECT_EQ(Fake->EncodeCalls, 1) << "the queued job never ran";
    EXPECT_EQ(Fake->LiveModels + Fake->LiveStates, 0) << "the worker released the library's objects";
}

// The worker is stuck in a download here rather than in the library, so shut-down has to end the
// wait itself.
TEST_F(Sam3CppTest, ShutDownReleasesAWorkerWaitingForWeights)
{
    ASSERT_TRUE(StartModule());
    FLocalHttpServer Server;
    FSam3CppModelSettings::Get().ModelHubBaseAddress = Server.URL("/stall?");
    FSegmentOutcome Outcome;
    Service->RequestSegment(TestImage(), PointRequest(), Record(Outcome));
    ASSERT_TRUE(Pump([&] { return !Server.RangeHeaders().empty(); }));
    const auto Start = std::chrono::steady_clock::now();
    Service->Deinitialize();
    // Not a measure of speed: the stalled server never answers by itself.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 60.0);
    // Comes after Deinitialize on purpose: released earlier, the server could end the wait and
    // hide a shut-down that hangs.
    Server.Release();
    ASSERT_TRUE(PumpUntilCalled(Outcome));
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Outcome.Calls, 1);
    EXPECT_FALSE(Outcome.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "weights download failed"), 0) << "a stop is no download failure";
}

TEST_F(Sam3CppTest, MaskToImageNeedsBytesMatchingItsSize)
{
    FSam3Mask Mask;
    Mask.Width = 3;
    Mask.Height = 2;
    // Six bytes for 3 x 2 pixels. The last value is 1 and not 255, so the comparison of the bytes
    // below would notice any scaling.
    Mask.Data = {0, 255, 0, 255, 0, 1};
    const FImage Image = Mask.ToImage();
    EXPECT_EQ(Image.SizeX, 3);
    EXPECT_EQ(Image.SizeY, 2);
    EXPECT_EQ(Image.Format, ERawImageFormat::G8);
    EXPECT_EQ(Image.GammaSpace, EGammaSpace::Linear);
    EXPECT_EQ(Image.RawData, Mask.Data);
    // One byte too few, one too many and none at all; each gives an image without pixels instead
    // of a partly filled one.
    for (size_t Bytes : {size_t(5), size_t(7), size_t(0)})
    {
        Mask.Data.assign(Bytes, 1);
        EXPECT_EQ(Mask.ToImage().GetNumPixels(), 0) << Bytes << " bytes";
    }
}
