// The "Live Stamp" tool end to end on the headless application: stamps written into the user's
// stamps folder in the browser's format, picked from the tool's library (full-colour stamps only),
// placed by a click on a UV-mapped square, composited by "Apply Stamp" into exactly the texels of
// the stamp square as one exact undo step, and the panel with its reset.

#include "StampFileWriter.h"
#include "TexturePaintFixture.h"

#include "Engine/Texture2D.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "PanelTestUtils.h"
#include "PreviewMesh.h"
#include "Tools/LiveStamp/QKLiveStampTool.h"
#include "Tools/LiveStamp/QKLiveStampToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const FColor White(255, 255, 255, 255);
const FColor Red(255, 0, 0, 255);
constexpr int32 Size = 64;
} // namespace

class FLiveStampToolTest : public FTexturePaintFixture
{
protected:
    void SetUp() override
    {
        FTexturePaintFixture::SetUp();
        GetMutableDefault<UQKLiveStampToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKLiveStampTool>(), "Live Stamp",
                                                          NewObject<UQKLiveStampToolBuilder>(GetTransientPackage()));
        const std::string Folder = QK::GetStampsFolderPath();
        std::filesystem::create_directories(Folder);
        // The alpha mask sorts first but is not offered: the tool lists full-colour stamps only.
        StampFiles::WriteStamp(Folder, "AMask", StampFiles::MakeImage(2, 2, std::vector<FColor>(4, Red)), true);
        StampFiles::WriteStamp(Folder, "Half", StampFiles::MakeImage(2, 2, std::vector<FColor>(4, FColor(0, 0, 255, 128))), false);
        StampFiles::WriteStamp(Folder, "Red", StampFiles::MakeImage(4, 4, std::vector<FColor>(16, Red)), false);
    }

    /** The tool on a white 64 x 64 square with a stamp of radius 20 world units. */
    UQKLiveStampTool* StartLiveStamp(UDynamicMeshSO*& Object)
    {
        Object = AddTexturedSquare({MakeImage(Size, Size, White)});
        UQKLiveStampTool* Tool = Start<UQKLiveStampTool>("Live Stamp");
        if (Tool)
            Tool->Settings->StampRadius = 20.0f;
        Frame();
        return Tool;
    }
    static FColor Texel(const UQKLiveStampTool* Tool, int32 X, int32 Y) { return Tool->GetTexturePixels()[size_t(Y * Size + X)]; }
};

TEST_F(FLiveStampToolTest, ApplyStampCompositesTheStampSquareAsOneExactUndoStep)
{
    UDynamicMeshSO* Object = nullptr;
    UQKLiveStampTool* Tool = StartLiveStamp(Object);
    ASSERT_NE(Tool, nullptr);
    ASSERT_EQ(Tool->GetStampLibrary()->Num(), 2);
    EXPECT_EQ(Tool->GetStampLibrary()->GetStamp(1)->Name, "Red");
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    const int32 Steps = NumTransactions();

    // Nothing is applied before a stamp is placed, nor without a stamp.
    Tool->SetActiveStampIndex(1);
    Tool->ApplyStamp();
    Tool->SetActiveStampIndex(-5);
    EXPECT_EQ(Tool->Settings->ActiveStampIndex, -1);
    Click(PixelAt(0, 0));
    ASSERT_TRUE(Tool->HasStampLocation());
    ASSERT_TRUE(Tool->GetStampROI());
    Tool->ApplyStamp();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    EXPECT_EQ(NumTransactions(), Steps);

    // The patch preview carries the stamp image once a stamp is chosen.
    Tool->SetActiveStampIndex(1);
    ASSERT_TRUE(Tool->StampPreviewTexture);
    EXPECT_EQ(Tool->StampPreviewTexture->GetPixels()[0], Red);
    EXPECT_GT(Tool->ROIPreviewMesh->GetMesh()->TriangleCount(), 0);

    Tool->ApplyStamp();
    EXPECT_EQ(NumTransactions(), Steps + 1);
    // The stamp square has half-side 20 / sqrt(2) = 14.1 around the centre: texels 23 to 40 of 64.
    for (const auto& [X, Y, Expected] : std::vector<std::tuple<int32, int32, FColor>>{
             {32, 32, Red}, {23, 32, Red}, {40, 32, Red}, {32, 23, Red}, {24, 24, Red}, {39, 39, Red},
             {22, 32, White}, {41, 32, White}, {32, 22, White}, {32, 41, White}, {2, 2, White}, {60, 60, White}})
        EXPECT_EQ(Texel(Tool, X, Y), Expected) << X << ", " << Y;
    const std::vector<FColor> After = Tool->GetTexturePixels();

    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    History()->Redo();
    EXPECT_EQ(Tool->GetTexturePixels(), After);

    // A half-transparent stamp blends over the first as a second step.
    Tool->SetActiveStampIndex(0);
    Tool->ApplyStamp();
    EXPECT_EQ(NumTransactions(), Steps + 2);
    const FColor Blended = Texel(Tool, 32, 32);
    EXPECT_GT(Blended.R, 100);
    EXPECT_GT(Blended.B, 100);
    EXPECT_EQ(Texel(Tool, 2, 2), White);

    Accept();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), Blended);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 2, 2), White);
}

TEST_F(FLiveStampToolTest, UndoOfAnEarlierCommitReachesTheRunningToolsWorkingCopy)
{
    UDynamicMeshSO* Object = nullptr;
    UQKLiveStampTool* First = StartLiveStamp(Object);
    ASSERT_NE(First, nullptr);
    First->SetActiveStampIndex(1);
    Click(PixelAt(0, 0));
    First->ApplyStamp();
    Accept();
    ASSERT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), Red);

    // A second run; undo and redo of the first run's "Paint Texture" move its working copy along.
    auto* Second = Start<UQKLiveStampTool>("Live Stamp");
    ASSERT_NE(Second, nullptr);
    Frame();
    ASSERT_EQ(Texel(Second, 32, 32), Red);
    History()->Undo();
    ASSERT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), White);
    EXPECT_EQ(Texel(Second, 32, 32), White);
    History()->Redo();
    EXPECT_EQ(Texel(Second, 32, 32), Red);
    History()->Undo();
    EXPECT_EQ(Texel(Second, 32, 32), White);

    // Stamping in the second run still works on the reloaded copy, and accept keeps the first run undone.
    Second->SetActiveStampIndex(1);
    Click(PixelAt(-30, -30));
    Second->ApplyStamp();
    Accept();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), White) << "accept wrote the undone stamp back";
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 8, 8), Red);
}

TEST_F(FLiveStampToolTest, PatchFollowsRadiusAndMissesChangeNothing)
{
    UDynamicMeshSO* Object = nullptr;
    UQKLiveStampTool* Tool = StartLiveStamp(Object);
    ASSERT_NE(Tool, nullptr);
    Click(FVector2D(5, 5)); // beside the square
    EXPECT_FALSE(Tool->HasStampLocation());
    Drag("LeftMouseButton", PixelAt(-20, 0), PixelAt(10, 10));
    ASSERT_TRUE(Tool->GetStampROI());
    EXPECT_NEAR(Tool->GetStampROI()->Radius, 20.0, 1e-9);
    Tool->Settings->StampRadius = 0.0f; // used as 1
    Frame();
    ASSERT_TRUE(Tool->GetStampROI());
    EXPECT_NEAR(Tool->GetStampROI()->Radius, 1.0, 1e-9);
    Click(FVector2D(5, 5));
    EXPECT_TRUE(Tool->HasStampLocation());
    EXPECT_NEAR(Tool->GetStampROI()->Radius, 1.0, 1e-9);
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
}

TEST_F(FLiveStampToolTest, PanelOffersTheSettingsAndResetsThem)
{
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    UI->RegisterToolUIClasses();
    UDynamicMeshSO* Object = nullptr;
    UQKLiveStampTool* Tool = StartLiveStamp(Object);
    ASSERT_NE(Tool, nullptr);
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKLiveStampTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKLiveStampToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    ASSERT_TRUE(FindWidget<ZV::RealSlider>(*Panel, "Radius"));
    ASSERT_TRUE(FindWidget<ZV::RealSlider>(*Panel, "Rotation"));
    ASSERT_TRUE(FindWidget<ZV::Checkbox>(*Panel, "Show Center"));
    auto Apply = FindWidget<ZV::ActionButton>(*Panel, "Apply Stamp");
    ASSERT_TRUE(Apply);

    Tool->SetActiveStampIndex(1);
    Click(PixelAt(0, 0));
    const int32 Steps = NumTransactions();
    Apply->Execute();
    EXPECT_EQ(NumTransactions(), Steps + 1);
    EXPECT_EQ(Texel(Tool, 32, 32), Red);

    int32 Broadcasts = 0;
    Tool->OnPropertyModifiedDirectlyByTool.AddLambda([&](UObject* Changed) { Broadcasts += Changed == Tool->Settings.Get() ? 1 : 0; });
    Tool->SetActiveStampIndex(0);
    EXPECT_EQ(Broadcasts, 1);
    Tool->Settings->StampRotation = 30.0f;
    Tool->Settings->bShowCenter = false;
    ResetFromMenu(*Panel);
    EXPECT_EQ(Tool->Settings->StampRadius, 50.0f);
    EXPECT_EQ(Tool->Settings->StampRotation, 0.0f);
    EXPECT_EQ(Tool->Settings->ActiveStampIndex, -1);
    EXPECT_TRUE(Tool->Settings->bShowCenter);
    // No stamp any more: the patch stops showing the old one, Apply changes nothing, and the
    // change is broadcast.
    EXPECT_FALSE(Tool->StampPreviewTexture);
    EXPECT_EQ(Broadcasts, 2);
    Frame();
    const std::vector<FColor> AfterReset = Tool->GetTexturePixels();
    Apply->Execute();
    EXPECT_EQ(NumTransactions(), Steps + 1);
    EXPECT_EQ(Tool->GetTexturePixels(), AfterReset);

    // A panel built for another tool class creates nothing.
    auto Other = std::make_shared<ZV::ControlPanel>("Other");
    NewObject<UQKLiveStampToolUI>(GetTransientPackage())->InitializeUI(nullptr, Other);
    int32 Sections = 0;
    Other->ForEachSection([&](int, const std::string&) { ++Sections; });
    EXPECT_EQ(Sections, 0);
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
}
