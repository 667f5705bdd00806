// Tracker sessions end to end on the fake SAM library: a start from a box and points or from a
// ready mask, tracking steps, the end, and what happens when the game thread's view of a session
// and the worker's differ (ended before it started, replaced, unloaded, failed).

#include "Sam3CppTestFixture.h"

namespace
{
/** The fake's rectangle prompt; built without a validity flag to show that it is not consulted. */
FBox2f PromptBox()
{
    FBox2f Box;
    // The corners span 16 by 10 pixels, the 160 that the tracking test counts in the first mask.
    // The left edge at 4 is also the base for the positions it expects after each step.
    Box.Min = FVector2f(4, 6);
    Box.Max = FVector2f(20, 16);
    return Box;
}

// A mask with a 4 by 4 block of ones at columns 3 to 6 and rows 2 to 5, so 16 pixels are set.
// Extra changes only the buffer's length: 10x8 with -1 gives 79 bytes. The size must leave room
// for the block; at width 10 the last index written is 5 * 10 + 6 = 56.
std::vector<uint8> SquareMask(int32 Width, int32 Height, int32 Extra = 0)
{
    std::vector<uint8> Mask(size_t(Width * Height + Extra), 0);
    for (int32 Y = 2; Y < 6; ++Y)
        for (int32 X = 3; X < 7; ++X)
            Mask[size_t(Y * Width + X)] = 1;
    return Mask;
}
} // namespace

class Sam3CppSessionTest : public Sam3CppTest
{
protected:
    void SetUp() override
    {
        Sam3CppTest::SetUp();
        ASSERT_TRUE(StartModule());
        // This must follow the base SetUp, which points the data folder at a temporary one and
        // creates the weights folder; the file stream would not create a missing folder.
        WriteWeights(ESam3Model::SAM2_1_HieraTiny);
        // The tests count log lines, so lines at Verbose must get past the category's filter to
        // reach the capture.
        LogSam3CppSubsystem.SetVerbosity(ELogVerbosity::Verbose);
    }
    void TearDown() override
    {
        // The category outlives the fixture, so its level is put back for the tests that run
        // afterwards.
        LogSam3CppSubsystem.SetVerbosity(ELogVerbosity::Log);
        Sam3CppTest::TearDown();
    }

    // Sends a one-point request and pumps until it is answered. False covers a refusal, a failure
    // and a timeout alike, so tests that expect a refusal also look for its log line.
    bool SegmentAccepted()
    {
        FSam3SegmentRequest Request;
        Request.PositivePoints = {FVector2f(10, 10)};
        FSegmentOutcome Outcome;
        Service->RequestSegment(TestImage(), Request, Record(Outcome));
        return PumpUntilCalled(Outcome) && Outcome.bSuccess;
    }
};

TEST_F(Sam3CppSessionTest, TracksTheObjectFromABoxAndPointsUntilTheSessionEnds)
{
    FSam3SessionParams Params;
    Params.PositivePoints = {FVector2f(10, 10)};
    Params.NegativePoints = {FVector2f(1, 1), FVector2f(2, 2)};
    FSegmentOutcome Begun;
    const int32 SessionId = Service->BeginSession(TestImage(), PromptBox(), Params, RecordBegin(Begun));
    EXPECT_EQ(SessionId, 1);
    // Checked before the game thread's tasks are pumped: the session counts as open as soon as
    // BeginSession returns, not when its completion arrives.
    EXPECT_TRUE(Service->IsSessionActive(SessionId));
    ASSERT_TRUE(PumpUntilCalled(Begun));
    EXPECT_TRUE(Begun.bSuccess);
    EXPECT_TRUE(Begun.bOnGameThread);
    EXPECT_EQ(Begun.InstanceId, 7);
    ASSERT_EQ(Begun.Result.Masks.size(), 1u);
    EXPECT_EQ(Begun.Result.Masks[0].InstanceId, 7);
    EXPECT_EQ(CountInside(Begun.Result.Masks[0]), 16 * 10);
    EXPECT_TRUE(Fake->bLastUseBox) << "the box is always part of the prompt";
    EXPECT_FALSE(Fake->bLastMultimask);
    EXPECT_EQ(Fake->LastNegativePoints, 2);
    EXPECT_FLOAT_EQ(Fake->LastTrackThreshold, 0.1f);
    EXPECT_EQ(Fake->LastTrackValues[0], 30);
    EXPECT_EQ(Fake->LastTrackValues[2], 16);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "BeginSession 1 (64x48, model=0) → instance=7, 1 mask(s)"), 1);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "BeginSession 1 timings: total="), 1);

    EXPECT_FALSE(SegmentAccepted()) << "one-shot requests wait until the session is closed";
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "RequestSegment refused: a tracker session is active. Close it first."), 1);

    // Sized before the loop because Record keeps a reference to each element; growing the vector
    // later would leave the earlier completions with dangling references.
    std::vector<FSegmentOutcome> Frames(2);
    for (FSegmentOutcome& Frame : Frames)
        Service->PropagateFrame(SessionId, TestImage(), Record(Frame));
    // Waiting for the last step is enough only if steps are answered in the order they were
    // queued; the loop below would fail on an unanswered first step.
    ASSERT_TRUE(PumpUntilCalled(Frames.back()));
    for (int32 Step = 0; Step < 2; ++Step)
    {
        SCOPED_TRACE(Step);
        ASSERT_TRUE(Frames[Step].bSuccess);
        ASSERT_EQ(Frames[Step].Result.Masks.size(), 1u);
        EXPECT_EQ(Frames[Step].Result.Masks[0].InstanceId, 7);
        // The prompt box starts at 4, so step 0 expects 5 and step 1 expects 6.
        EXPECT_FLOAT_EQ(Frames[Step].Result.Masks[0].Box.Min.X, 4.0f + float(Step + 1)) << "the object moves one pixel a frame";
    }
    EXPECT_EQ(Fake->PropagateCalls, 2);
    // The one encode belongs to the session's start, so the refused one-shot request did not reach
    // the encoder either.
    EXPECT_EQ(Fake->EncodeCalls, 1) << "tracking steps do not encode separately";
    EXPECT_EQ(Fake->LoadCalls, 1);

    Service->EndSession(SessionId);
    EXPECT_FALSE(Service->IsSessionActive(SessionId));
    // EndSession closes the session for the game thread at once, but the tracker is freed later on
    // the worker; the count below is meaningful only when the service is idle.
    ASSERT_TRUE(Pump([this] { return !Service->IsBusy(); }));
    EXPECT_EQ(Fake->LiveTrackers, 0);
    EXPECT_TRUE(SegmentAccepted());
    EXPECT_EQ(Fake->LoadCalls, 1) << "sessions and one-shot requests share the model";
}

TEST_F(Sam3CppSessionTest, StartsFromAReadyMaskWhenItHoldsTheImagesPixels)
{
    struct FCase
    {
        const char* Name;
        std::vector<uint8> Mask;
        int32 Width, Height;
        bool bSuccess;
        std::vector<FString> Messages;
    };
    // A 10x8 mask needs 80 bytes. The buffers hold 80, 85 and 79 bytes, so the second has 5 to
    // ignore and the third is refused. The last has enough bytes but a width of 0, and is refused
    // without the size message.
    const std::vector<FCase> Cases = {
        {"exact", SquareMask(10, 8), 10, 8, true, {}},
        {"longer: the first bytes", SquareMask(10, 8, 5), 10, 8, true, {}},
        {"one byte short", SquareMask(10, 8, -1), 10, 8, false,
         {"ToSam3Mask: mask buffer (79) smaller than 10x8 (80)", "BeginSession: invalid InitialMask"}},
        {"no width", SquareMask(10, 8), 0, 8, false, {"BeginSession: invalid InitialMask"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FSam3SessionParams Params;
        Params.InitialMask = Case.Mask;
        Params.InitialMaskWidth = Case.Width;
        Params.InitialMaskHeight = Case.Height;
        Params.InitialMaskScore = 0.7f;
        FSegmentOutcome Begun;
        const int32 SessionId = Service->BeginSession(TestImage(), PromptBox(), Params, RecordBegin(Begun));
        ASSERT_TRUE(PumpUntilCalled(Begun));
        EXPECT_EQ(Begun.bSuccess, Case.bSuccess);
        EXPECT_EQ(Service->IsSessionActive(SessionId), Case.bSuccess) << "a failed start closes its session";
        // At least one, not exactly one: the capture keeps the lines of earlier cases, and the
        // last two cases share the "invalid InitialMask" message.
        for (const FString& Message : Case.Messages)
            EXPECT_GE(Log.Count("LogSam3CppSubsystem", Message), 1) << Message;
        if (Case.bSuccess)
        {
            // A start from the box reports instance 7 in the tracking test. Getting 8 here shows
            // that the mask was used although a box was passed as well.
            EXPECT_EQ(Begun.InstanceId, 8);
            EXPECT_FLOAT_EQ(Fake->LastInitialMaskScore, 0.7f);
            EXPECT_EQ(Fake->LastInitialMaskInside, 16);
            ASSERT_EQ(Begun.Result.Masks.size(), 1u);
            const FSam3Mask& Mask = Begun.Result.Masks[0];
            // For the 85-byte buffer this proves that the 5 surplus bytes are dropped and the
            // first 80 come back unchanged.
            EXPECT_EQ(Mask.Data, std::vector<uint8>(Case.Mask.begin(), Case.Mask.begin() + 80));
            EXPECT_FLOAT_EQ(Mask.AuxValue2, 0.7f);
            EXPECT_EQ(Mask.InstanceId, 8);
            EXPECT_FALSE(Mask.Box.bIsValid);
        }
        else
        {
            // An outcome begins with -2, so -1 can only have come from the completion.
            EXPECT_EQ(Begun.InstanceId, -1);
            EXPECT_TRUE(Begun.Result.Masks.empty());
            EXPECT_TRUE(SegmentAccepted()) << "one-shot requests are possible again";
        }
        // Closes the sessions that did start, so that the next case begins with none open; for a
        // failed start the session is already closed.
        Service->EndSession(SessionId);
    }
    ASSERT_TRUE(Pump([this] { return !Service->IsBusy(); }));
    EXPECT_EQ(Fake->LiveTrackers, 0) << "failed starts free their tracker";
}

TEST_F(Sam3CppSessionTest, FailedStartsReportAndCloseTheSession)
{
    struct FCase
    {
        const char* Name;
        // A pointer to member lets each case name the one switch of the fake that it turns on.
        bool FFakeSam3Control::*Switch;
        FString Message;
    };
    const std::vector<FCase> Cases = {
        {"no tracker", &FFakeSam3Control::bFailCreateTracker, "sam3_create_visual_tracker failed"},
        {"first image not encoded", &FFakeSam3Control::bFailEncode, "sam3_encode_image failed (BeginSession)"},
        {"prompt refused", &FFakeSam3Control::bFailAddInstance, "sam3_tracker_add_instance failed"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Fake->*Case.Switch = true;
        FSegmentOutcome Begun;
        const int32 SessionId = Service->BeginSession(TestImage(), PromptBox(), FSam3SessionParams(), RecordBegin(Begun));
        ASSERT_TRUE(PumpUntilCalled(Begun));
        // Turned off before the one-shot request below, which needs the encoder too and would fail
        // with bFailEncode still set.
        Fake->*Case.Switch = false;
        EXPECT_FALSE(Begun.bSuccess);
        EXPECT_EQ(Begun.InstanceId, -1);
        EXPECT_FALSE(Service->IsSessionActive(SessionId));
        EXPECT_EQ(Log.Count("LogSam3CppSubsystem", Case.Message), 1);
        // Read without waiting for the service to go idle, so a failed start must have freed its
        // tracker by the time its completion runs.
        EXPECT_EQ(Fake->LiveTrackers, 0);
        EXPECT_TRUE(SegmentAccepted());
    }
}

TEST_F(Sam3CppSessionTest, StepsFollowTheGameThreadsViewOfTheSession)
{
    // A slow one-shot job keeps the worker busy, so that the game thread acts before the worker
    // comes to the session's jobs.
    const auto OccupyWorker = [this] {
        Fake->EncodeDelayMs = 100;
        FSam3SegmentRequest Request;
        Request.PositivePoints = {FVector2f(10, 10)};
        // The completion is empty because nobody waits for this job; it only has to sit in front
        // of the session's jobs. It needs a moment with no open session, or it would be refused
        // and occupy nothing.
        Service->RequestSegment(TestImage(), Request, FSam3SegmentCompletion());
    };

    // Ended before the worker came to it.
    OccupyWorker();
    FSegmentOutcome Ended;
    const int32 First = Service->BeginSession(TestImage(), PromptBox(), FSam3SessionParams(), RecordBegin(Ended));
    Service->EndSession(First);
    ASSERT_TRUE(PumpUntilCalled(Ended));
    // Reset only after the start was answered, when the slow job ahead of it is done; resetting
    // earlier could let the worker reach the start before EndSession.
    Fake->EncodeDelayMs = 0;
    EXPECT_FALSE(Ended.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "BeginSession 1 cancelled before init"), 1);
    EXPECT_EQ(Fake->TrackerCreates, 0);

    // A step for a session that is not open answers false through the game thread.
    FSegmentOutcome Closed;
    Service->PropagateFrame(First, TestImage(), Record(Closed));
    // Still zero right after the call: even an immediate refusal is posted, so a caller never gets
    // its completion from inside PropagateFrame.
    EXPECT_EQ(Closed.Calls, 0);
    ASSERT_TRUE(PumpUntilCalled(Closed));
    EXPECT_FALSE(Closed.bSuccess);

    // A second session replaces the first: the first's queued step fails, its end queues nothing.
    OccupyWorker();
    FSegmentOutcome SecondBegun, ThirdBegun, StaleStep;
    const int32 Second = Service->BeginSession(TestImage(), PromptBox(), FSam3SessionParams(), RecordBegin(SecondBegun));
    Service->PropagateFrame(Second, TestImage(), Record(StaleStep));
    const int32 Third = Service->BeginSession(TestImage(), PromptBox(), FSam3SessionParams(), RecordBegin(ThirdBegun));
    EXPECT_FALSE(Service->IsSessionActive(Second));
    EXPECT_TRUE(Service->IsSessionActive(Third));
    // The second session's start and step were queued before this start, so once it is answered
    // theirs have been too.
    ASSERT_TRUE(PumpUntilCalled(ThirdBegun));
    Fake->EncodeDelayMs = 0;
    EXPECT_FALSE(SecondBegun.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "BeginSession 2 cancelled before init"), 1);
    EXPECT_FALSE(StaleStep.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "PropagateFrame 2 skipped — session closed"), 1);
    EXPECT_TRUE(ThirdBegun.bSuccess);
    EXPECT_EQ(Fake->LiveTrackers, 1);

    // An unload takes the tracker; the session stays open until it is ended.
    Service->RequestUnloadModel();
    FSegmentOutcome AfterUnload;
    // Queued behind the unload, so the worker has already dropped the tracker when it reaches this
    // step.
    Service->PropagateFrame(Third, TestImage(), Record(AfterUnload));
    ASSERT_TRUE(PumpUntilCalled(AfterUnload));
    EXPECT_FALSE(AfterUnload.bSuccess);
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "PropagateFrame 3 skipped — no matching tracker"), 1);
    EXPECT_TRUE(Service->IsSessionActive(Third));
    EXPECT_EQ(Fake->LiveTrackers, 0);
    // One-shot requests are refused while a session is open, even one without a tracker, so it
    // must be ended before the check below.
    Service->EndSession(Third);
    EXPECT_TRUE(SegmentAccepted());
}

TEST_F(Sam3CppSessionTest, ShutDownAnswersAQueuedStartAndStepOnce)
{
    Fake->EncodeDelayMs = 300;
    FSegmentOutcome Begun, Step;
    const int32 SessionId = Service->BeginSession(TestImage(), PromptBox(), FSam3SessionParams(), RecordBegin(Begun));
    Service->PropagateFrame(SessionId, TestImage(), Record(Step));
    // Shut-down should strike while the start is in the slow encoder and the step still waits
    // behind it, which covers a running and a queued job at once.
    ASSERT_TRUE(Pump([this] { return Fake->EncodeCalls > 0; }));
    Service->Deinitialize();
    ASSERT_TRUE(Pump([&] { return Begun.Calls > 0 && Step.Calls > 0; }));
    // One more pass would deliver a second answer if one were still queued, which the exact counts
    // below would catch.
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Begun.Calls, 1);
    EXPECT_FALSE(Begun.bSuccess);
    EXPECT_EQ(Begun.InstanceId, -1);
    EXPECT_EQ(Step.Calls, 1);
    EXPECT_FALSE(Step.bSuccess);
    EXPECT_EQ(Fake->PropagateCalls, 0);
    EXPECT_EQ(Fake->LiveTrackers + Fake->LiveStates + Fake->LiveModels, 0);
}
