// The stream modes of "AI Select" end to end on the stand-in tracker: a session started from a box
// or from the highlighted selection selects the triangles under its first mask, later frames add
// theirs, nothing is recorded for undo, the automatic mode captures only once the camera has turned
// by more than 20 degrees, and ending the stream closes the session.

#include "MeshSegmentFixture.h"

#include "RuntimeToolsFramework/ToolsContextActor.h"

#include <algorithm>

namespace
{
FTransform TurnedCamera(double YawDegrees)
{
    return FTransform(FQuat(FVector(0, 0, 1), YawDegrees * UE_DOUBLE_PI / 180.0), FVector(-500, 0, 0));
}
} // namespace

TEST_F(FMeshSegmentFixture, ABoxStreamSelectsEachFramesMaskWithoutUndoSteps)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::StreamManual);
    ASSERT_NE(Tool, nullptr);
    Tool->BeginStream();
    EXPECT_FALSE(Tool->bStreamBusy) << "neither a box nor a selection: nothing starts";

    const int32 Before = Position();
    // The stream square of an 800 × 600 viewport is 480 pixels wide at (160, 60); Half makes the
    // frame 240 × 240, so the box lands at frame pixels 104..136.
    DragBox(-40, 40, 40, -40);
    Tool->BeginStream();
    ASSERT_TRUE(PumpUntil([&] { return Tool->bStreamActive && !Tool->bStreamBusy; }));
    EXPECT_NE(Tool->SessionId, -1);
    EXPECT_TRUE(Service->IsSessionActive(Tool->SessionId));
    EXPECT_EQ(Fake->LastImageWidth, 240);
    EXPECT_FLOAT_EQ(Fake->LastBox[0], 104.0f);
    EXPECT_FLOAT_EQ(Fake->LastBox[2], 136.0f);
    const std::vector<int32> Expected = CellBlock(3, 6, 3, 6);
    EXPECT_EQ(Tool->GetSortedSelection(), Expected);

    // Frame 1's mask, moved one frame pixel right by the stand-in, leaves the top-left corner
    // triangle with only its centroid, its diagonal's midpoint and half a corner inside: 3 of 7.
    Tool->ClearSelection();
    EXPECT_TRUE(Selected(Object).empty());
    Tool->AddCapture();
    EXPECT_TRUE(Tool->bStreamBusy);
    Tool->AddCapture(); // refused while busy
    ASSERT_TRUE(PumpUntil([&] { return !Tool->bStreamBusy; }));
    EXPECT_EQ(Fake->PropagateCalls, 1);
    EXPECT_EQ(Tool->StreamFrameCount, 1);
    std::vector<int32> Shifted = Expected;
    Shifted.erase(std::find(Shifted.begin(), Shifted.end(), CellTriangles(6, 3)[1]));
    EXPECT_EQ(Tool->GetSortedSelection(), Shifted);
    EXPECT_EQ(Selected(Object), Shifted);
    // Frames add up: the next frame's mask, moved further right, keeps what the last one found.
    Tool->AddCapture();
    ASSERT_TRUE(PumpUntil([&] { return !Tool->bStreamBusy; }));
    EXPECT_EQ(Fake->PropagateCalls, 2);
    const std::vector<int32> Accumulated = Tool->GetSortedSelection();
    EXPECT_TRUE(std::includes(Accumulated.begin(), Accumulated.end(), Shifted.begin(), Shifted.end()));
    EXPECT_EQ(Position(), Before) << "stream edits make no undo steps";

    const int32 Session = Tool->SessionId;
    Tool->Settings->MainMode = EQKMeshSegmentMode::Bounds;
    Frame();
    EXPECT_EQ(Tool->SessionId, -1) << "leaving the stream modes ends the session";
    EXPECT_FALSE(Service->IsSessionActive(Session));
    EXPECT_FALSE(Tool->bStreamActive);
}

TEST_F(FMeshSegmentFixture, ASelectionSeedsTheStreamThroughItsHighlight)
{
    const std::vector<int32> Seed = CellBlock(2, 5, 2, 5);
    Object->ModifyTriangleSelectionFromList(Seed, false);
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::StreamManual);
    ASSERT_NE(Tool, nullptr);
    Tool->BeginStream();
    ASSERT_TRUE(PumpUntil([&] { return Tool->bStreamActive && !Tool->bStreamBusy; }));
    // The highlighted cells cover 4 × 16 viewport pixels a side, 32 frame pixels; the seed counts
    // at least the inner part of each.
    EXPECT_GT(Fake->LastInitialMaskInside, 28 * 28);
    EXPECT_EQ(Tool->GetSortedSelection(), Seed) << "the seed mask maps back onto the seed";
}

TEST_F(FMeshSegmentFixture, ASeedTheCameraCannotSeeStartsNothing)
{
    Object->ModifyTriangleSelectionFromList(CellBlock(2, 5, 2, 5), false);
    Capture->bShowHighlight = false;
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::StreamManual);
    ASSERT_NE(Tool, nullptr);
    Tool->BeginStream();
    EXPECT_TRUE(Tool->bStreamBusy);
    ASSERT_TRUE(PumpUntil([&] { return !Tool->bStreamBusy && !Tool->IsCapturePending(); }));
    EXPECT_FALSE(Tool->bStreamActive);
    EXPECT_EQ(Tool->SessionId, -1);
    EXPECT_EQ(Fake->TrackerCreates, 0) << "no session was asked for";
}

TEST_F(FMeshSegmentFixture, AutoStreamCapturesOnlyAfterTurningMoreThanTwentyDegrees)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::StreamAuto);
    ASSERT_NE(Tool, nullptr);
    DragBox(-40, 40, 40, -40);
    Tool->BeginStream();
    ASSERT_TRUE(PumpUntil([&] { return Tool->bStreamActive && !Tool->bStreamBusy; }));

    Actor->SetCameraTransform(TurnedCamera(19));
    for (int32 I = 0; I < 10; ++I)
        Frame();
    EXPECT_EQ(Fake->PropagateCalls, 0);
    EXPECT_FALSE(Tool->bStreamBusy);

    Actor->SetCameraTransform(TurnedCamera(21));
    ASSERT_TRUE(PumpUntil([&] { return Fake->PropagateCalls == 1 && !Tool->bStreamBusy; }));
    for (int32 I = 0; I < 10; ++I)
        Frame();
    EXPECT_EQ(Fake->PropagateCalls, 1) << "the answered frame's direction is the new reference";
    EXPECT_NEAR(Tool->LastCaptureDirection.Y, std::sin(21 * UE_DOUBLE_PI / 180.0), 1e-6);

    const int32 Session = Tool->SessionId;
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();
    EXPECT_FALSE(Service->IsSessionActive(Session)) << "ending the tool ends the session";
}
