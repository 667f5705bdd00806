/*
 * Runs the HUD pass inside Dear ImGui frames and checks what the active tool draws through it and
 * how it follows the display scale. Results are read in three places: canvas text as vertices of
 * the background draw list, lines and points from the framework's render component, and scale
 * changes from GToolsDPIScale and the captured log. The draw counter and the scale are globals
 * that outlive a test, so the fixture resets them. Lines are taken once before drawing, so that
 * the later count covers the test's own lines.
 */
#include "ToolUIFixture.h"

#include "FrameworkUI/ToolsContextHUD.h"
#include "FrameworkUI/ZVRenderComponentPDI.h"

#include "InteractiveToolBuilder.h"
#include "UObject/Reflection.h"

#include <cstring>

namespace
{
// Global because the framework creates the tool through its builder; the tests count draws without
// needing the instance.
int GHUDDraws = 0;

class FDPILog : public FOutputDevice
{
public:
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName&) override
    {
        // Both text and verbosity must match, so a scale message logged at another level counts as
        // missing.
        if (std::strstr(Message, "Setting DPI scale to ") && Verbosity == ELogVerbosity::Warning)
            Lines.push_back(Message);
    }
    std::vector<std::string> Lines;
};
} // namespace

/** Draws one translucent line through the pass's draw interface and one text on the canvas. */
class UHUDTestTool : public UInteractiveTool
{
    OBJECT_BODY(UHUDTestTool, UInteractiveTool)
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override
    {
        ++GHUDDraws;
        // The arguments after the colour all differ (1, 2.0, 0.5, true), so a value stored in the
        // wrong field shows up when the recorded line is compared.
        RenderAPI->GetPrimitiveDrawInterface()->DrawTranslucentLine(FVector(1, 2, 3), FVector(4, 5, 6),
                                                                    FLinearColor(1, 0, 0, 0.5f), 1, 2.0f, 0.5f, true);
        // The line is drawn even when there is no canvas; only the text depends on one.
        if (Canvas)
            Canvas->DrawText(FVector2D(10, 10), "HUD text", FLinearColor(1, 1, 1, 1));
    }
};
class UHUDTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UHUDTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        return NewObject<UHUDTestTool>(State.ToolManager);
    }
};
BEGIN_OBJECT_CLASS(UHUDTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UHUDTestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

class FToolsContextHUDTest : public FToolUIFixture
{
protected:
    // The base SetUp comes first because the HUD is spawned into its world. The log device is
    // added last, so start-up messages do not reach the counts.
    void SetUp() override
    {
        FToolUIFixture::SetUp();
        GToolsDPIScale = 1.0f;
        GHUDDraws = 0;
        HUD = App->GetWorld()->SpawnActor<AToolsContextHUD>();
        ASSERT_NE(HUD, nullptr);
        FLogging::AddOutputDevice(&Log);
    }
    void TearDown() override
    {
        // Log is a member of this fixture, so it must be unregistered before it is destroyed, or
        // logging would keep a dangling pointer.
        FLogging::RemoveOutputDevice(&Log);
        GToolsDPIScale = 1.0f;
        FToolUIFixture::TearDown();
    }
    /** One interface frame with the HUD pass, at the given display scale; the vertices it drew
        beneath the interface windows. */
    int HUDFrame(float Scale = 1.0f)
    {
        // The pass must run between NewFrame and Render. The draw lists start each frame empty, so
        // the vertex count belongs to this pass alone.
        ImGui::NewFrame();
        RunToolsContextHUDPass(*HUD, Scale);
        EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0) << "nothing is drawn over the interface";
        const int Vertices = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
        ImGui::Render();
        return Vertices;
    }
    void StartHUDTool()
    {
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UHUDTestTool>(), "HUD Tool",
                                                          NewObject<UHUDTestToolBuilder>(GetTransientPackage()));
        ASSERT_NE(Tools->BeginToolByName("HUD Tool"), nullptr);
    }
    // Fetches points as well, since TakeLists hands over both lists, and drops them. Tests also
    // call this just to discard what was recorded earlier.
    std::vector<UToolsContextRenderComponent::FLine> TakeLines()
    {
        std::vector<UToolsContextRenderComponent::FLine> Lines;
        std::vector<UToolsContextRenderComponent::FPoint> Points;
        Tools->PDIRenderComponent->TakeLists(Lines, Points);
        return Lines;
    }

    AToolsContextHUD* HUD = nullptr;
    FDPILog Log;
};

TEST_F(FToolsContextHUDTest, AChangedDPIScaleIsLoggedOnceAndStored)
{
    // SetUp stored 1.0, so this frame brings no change and must log nothing.
    HUDFrame(1.0f);
    EXPECT_TRUE(Log.Lines.empty());
    EXPECT_EQ(GToolsDPIScale, 1.0f);

    HUDFrame(1.5f);
    // The second frame at 1.5 finds the scale already stored, so two frames leave one log line.
    HUDFrame(1.5f);
    EXPECT_EQ(GToolsDPIScale, 1.5f);
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_NE(Log.Lines[0].find("Setting DPI scale to 1.500000"), std::string::npos) << Log.Lines[0];

    // Going back to 1.0 is a change from the stored 1.5 and is logged again, which makes two lines
    // in all.
    HUDFrame(1.0f);
    ASSERT_EQ(Log.Lines.size(), 2u);
    EXPECT_NE(Log.Lines[1].find("Setting DPI scale to 1.000000"), std::string::npos);
}

TEST_F(FToolsContextHUDTest, TheActiveToolDrawsItsLinesAndCanvasThroughThePass)
{
    StartHUDTool();
    TakeLines();
    const int Vertices = HUDFrame();
    EXPECT_EQ(GHUDDraws, 1);
    EXPECT_GT(Vertices, 0) << "the canvas text reaches the background draw list";

    const auto Lines = TakeLines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Start, FVector(1, 2, 3));
    EXPECT_EQ(Lines[0].End, FVector(4, 5, 6));
    EXPECT_EQ(Lines[0].Color, FLinearColor(1, 0, 0, 0.5f));
    EXPECT_EQ(Lines[0].DepthPriority, 1);
    EXPECT_EQ(Lines[0].Thickness, 2.0f);
    EXPECT_EQ(Lines[0].DepthBias, 0.5f);
    EXPECT_TRUE(Lines[0].bScreenSpace);
}

TEST_F(FToolsContextHUDTest, WithoutTheFrameworkInstanceNoToolDrawsButTheScaleIsStillFollowed)
{
    StartHUDTool();
    // The tool stays active while the instance is gone, so a draw count of 0 comes from the
    // missing instance and not from a missing tool. The instance is put back before the checks so
    // that teardown starts from the usual wiring.
    URuntimeToolsFrameworkSubsystem::SetInstance(nullptr);
    EXPECT_EQ(URuntimeToolsFrameworkSubsystem::GetInstance(), nullptr);
    HUDFrame(2.0f);
    URuntimeToolsFrameworkSubsystem::SetInstance(Tools);
    EXPECT_EQ(GHUDDraws, 0);
    EXPECT_EQ(GToolsDPIScale, 2.0f);
}

TEST_F(FToolsContextHUDTest, TranslucentLinesAreRecordedExactlyLikeOpaqueOnes)
{
    TakeLines();
    // Built directly on the render component, without the HUD pass or a tool. The first argument
    // may be null for recording lines and points.
    FZVRenderComponentPDI PDI(nullptr, Tools->PDIRenderComponent.Get());
    PDI.DrawLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(0, 1, 0, 1), 0, 3.0f, 1.0f, false);
    // Takes exactly the arguments of the call above, so the two records can be compared field by
    // field.
    PDI.DrawTranslucentLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(0, 1, 0, 1), 0, 3.0f, 1.0f, false);
    PDI.DrawPoint(FVector(7, 8, 9), FLinearColor(0, 0, 1, 1), 4.0f, 1);
    EXPECT_FALSE(PDI.IsHitTesting());

    std::vector<UToolsContextRenderComponent::FLine> Lines;
    std::vector<UToolsContextRenderComponent::FPoint> Points;
    Tools->PDIRenderComponent->TakeLists(Lines, Points);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].Start, Lines[1].Start);
    EXPECT_EQ(Lines[0].End, Lines[1].End);
    EXPECT_EQ(Lines[0].Color, Lines[1].Color);
    EXPECT_EQ(Lines[0].Thickness, Lines[1].Thickness);
    EXPECT_EQ(Lines[0].DepthBias, Lines[1].DepthBias);
    EXPECT_EQ(Lines[0].bScreenSpace, Lines[1].bScreenSpace);
    ASSERT_EQ(Points.size(), 1u);
    EXPECT_EQ(Points[0].Position, FVector(7, 8, 9));
    EXPECT_EQ(Points[0].Size, 4.0f);
    EXPECT_EQ(Points[0].DepthPriority, 1);
}
