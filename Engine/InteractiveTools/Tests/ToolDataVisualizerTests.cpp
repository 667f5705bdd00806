// The tool data visualiser draws in the space of its pushed transforms, the innermost applied
// first, and sorts depth-tested and on-top geometry into the two depth groups.

#include "ToolDataVisualizer.h"
#include "ToolsTestContext.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the endpoints and depth group of each line it is sent, so a test can check the coordinates
// after the visualizer has transformed them. Points are dropped.
class FLineRecorder : public FPrimitiveDrawInterface
{
public:
    struct FLine
    {
        FVector Start;
        FVector End;
        uint8 DepthGroup;
    };
    void DrawLine(const FVector& Start, const FVector& End, const FLinearColor&, uint8 DepthGroup, float, float,
                  bool) override
    {
        Lines.push_back({Start, End, DepthGroup});
    }
    void DrawPoint(const FVector&, const FLinearColor&, float, uint8) override {}

    std::vector<FLine> Lines;
};

// Replaces the counting draw interface of FTestRenderAPI with the recorder, and keeps the rest of
// the base's answers.
class FRecordingRenderAPI : public FTestRenderAPI
{
public:
    FPrimitiveDrawInterface* GetPrimitiveDrawInterface() override { return &Recorder; }
    FLineRecorder Recorder;
};

TEST(ToolDataVisualizerTest, NestedTransformsApplyInnermostFirst)
{
    FRecordingRenderAPI Render;
    FToolDataVisualizer Visualizer;
    Visualizer.BeginFrame(&Render);
    Visualizer.PushTransform(FTransform(FVector(10, 0, 0)));
    Visualizer.PushTransform(FTransform(FQuat(FVector(0, 0, 1), UE_DOUBLE_HALF_PI)));
    // The rotation was pushed last, so it applies first: (1,0,0) turns a quarter circle about Z to
    // (0,1,0), then the translation moves it to (10,1,0). The last argument asks for depth
    // testing, which must select SDPG_World.
    Visualizer.DrawLine(FVector(1, 0, 0), FVector(2, 0, 0), FLinearColor::Red, 1.0f, true);
    Visualizer.PopTransform();
    // One pop leaves just the translation, so the start lands at (11,0,0); without depth testing
    // the line must go to SDPG_Foreground.
    Visualizer.DrawLine(FVector(1, 0, 0), FVector(2, 0, 0), FLinearColor::Red, 1.0f, false);
    Visualizer.EndFrame();
    Visualizer.DrawLine(FVector(1, 0, 0), FVector(2, 0, 0));  // after the frame: nothing

    const std::vector<FLineRecorder::FLine>& Lines = Render.Recorder.Lines;
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_TRUE(Lines[0].Start.Equals(FVector(10, 1, 0), 1e-9)) << Lines[0].Start.ToString();
    EXPECT_TRUE(Lines[0].End.Equals(FVector(10, 2, 0), 1e-9)) << Lines[0].End.ToString();
    EXPECT_EQ(Lines[0].DepthGroup, SDPG_World);
    EXPECT_TRUE(Lines[1].Start.Equals(FVector(11, 0, 0), 1e-9)) << Lines[1].Start.ToString();
    EXPECT_EQ(Lines[1].DepthGroup, SDPG_Foreground);
}
}
