// The section and compare tools in a real window under Xvfb, read back from the drawn pixels: the
// section shows its red outline and green enclosing circle around the cap, and the compare tool's
// colour map shows the green and red difference volumes, which its "Original" preset hides again.

#include "ToolWindowTest.h"
#include "XvfbDisplay.h"

#include "Application/EngineApplication.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ScreenshotFiles.h"
#include "Tools/Compare/QKCompareMeshesTool.h"
#include "Tools/Measure/QKMeasureTool.h"
#include "Tools/Section/QKSectionTool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Saturated red and green only: the default material's orange and the panels' colours are neither.
bool IsRed(const FColor& C) { return C.R > 150 && C.G < 90 && C.B < 90; }
bool IsGreen(const FColor& C) { return C.G > 150 && C.R < 110 && C.B < 110; }

UE::Geometry::FDynamicMesh3 MakeBox(double HalfSide, const FVector3d& Center = FVector3d(0, 0, 0))
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(Center, FVector3d(HalfSide, HalfSide, HalfSide));
    Box.EdgeVertices = UE::Geometry::FIndex3i(4, 4, 4);
    return UE::Geometry::FDynamicMesh3(&Box.Generate());
}

class FMeasureToolsWindowTest : public FToolWindowTest
{
protected:
    FMeasureToolsWindowTest() : FToolWindowTest("measuretools", 5) {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        // Looking along +X at the origin from 200 away.
        Renderer->ViewProvider = [](FSceneViewDesc& View) {
            View.Location = FVector(-200, 0, 0);
            View.Rotation = FRotator(0, 0, 0);
            View.FOVDegrees = 60.0f;
            return true;
        };
    }
    /** A box object centred at Center in its own mesh space, placed at Location. */
    UDynamicMeshSO* AddBox(double HalfSide, const FVector& Location, const FVector3d& Center = FVector3d(0, 0, 0))
    {
        const UE::Geometry::FDynamicMesh3 Mesh = MakeBox(HalfSide, Center);
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Mesh);
            Created->SetTransform(FTransform(Location));
        });
    }
    /** The whole viewport after the next frames, kept as Screenshots/Name; counts the pixels passing
        Test in the middle of the view, between the palette and the settings panel. */
    size_t CountPixels(const char* Name, bool (*Test)(const FColor&))
    {
        App->RunFrames(3);
        std::vector<FColor> Pixels;
        FIntPoint Size(0, 0);
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Captured, FIntPoint CapturedSize) {
            Pixels = Captured;
            Size = CapturedSize;
        });
        App->RunFrames(1);
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Pixels, Size);
        size_t Count = 0;
        for (int32 Y = Size.Y / 8; Y < Size.Y * 7 / 8; ++Y)
            for (int32 X = Size.X / 4; X < Size.X * 2 / 3; ++X)
                Count += Test(Pixels[size_t(Y) * size_t(Size.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }
};
} // namespace

TEST_F(FMeasureToolsWindowTest, SectionDrawsItsOutlineAndEnclosingCircle)
{
    UDynamicMeshSO* Object = AddBox(30, FVector(0, 0, 0));
    Scene->SetSelected(Object, false, true);
    const size_t RedBefore = CountPixels("section_before.png", IsRed);
    auto* Tool = Cast<UQKSectionTool>(Tools->BeginToolByName("Section"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->bShowGizmo = false;
    Tool->SetCutPlane(UE::Geometry::FFrame3d(FVector3d(0, 0, 0), FVector3d(-1, 0, 0)));
    App->RunFrames(3);
    ASSERT_TRUE(Tool->GetSectionResult() && Tool->GetSectionResult()->Curves.size() == 1);
    EXPECT_GT(CountPixels("section_cap.png", IsRed), RedBefore + 200) << "the cap's outline";
    EXPECT_GT(CountPixels("section_cap_circle.png", IsGreen), 200u) << "the enclosing circle";
}

TEST_F(FMeasureToolsWindowTest, CompareShowsTheDifferenceVolumesInColour)
{
    // The meshes differ by 20 along Y; the reference object is placed elsewhere and shown in the
    // target's frame all the same.
    UDynamicMeshSO* Target = AddBox(25, FVector(0, 0, 0), FVector3d(0, -10, 0));
    UDynamicMeshSO* Reference = AddBox(25, FVector(0, 500, 0), FVector3d(0, 10, 0));
    Scene->SetSelected(Target, false, true);
    Scene->SetSelected(Reference, false, false);
    auto* Tool = Cast<UQKCompareMeshesTool>(Tools->BeginToolByName("Compare"));
    ASSERT_NE(Tool, nullptr);
    EXPECT_GT(CountPixels("compare_deltas.png", IsGreen), 500u) << "target minus reference";
    EXPECT_GT(CountPixels("compare_deltas.png", IsRed), 500u) << "reference minus target";
    Tool->Settings->Preset = EQKCompareMeshToolPreset::Original;
    EXPECT_LT(CountPixels("compare_original.png", IsGreen), 50u);
    EXPECT_LT(CountPixels("compare_original.png", IsRed), 50u);
}

TEST_F(FMeasureToolsWindowTest, TheMeasurePanelShowsItsStatisticsWithTheirNumbers)
{
    UDynamicMeshSO* Object = AddBox(30, FVector(0, 0, 0));
    Scene->SetSelected(Object, false, true);
    auto* Tool = Cast<UQKMeasureTool>(Tools->BeginToolByName("Measure"));
    ASSERT_NE(Tool, nullptr);
    App->RunFrames(3);
    FIntPoint Size;
    const std::vector<FColor> Before = CaptureWindowPixels(*App, "measure_panel_before.png", Size);
    const FVector2D Middle(Size.X / 2, Size.Y / 2);
    for (const EApplicationInputEventType Type : {EApplicationInputEventType::MouseMove, EApplicationInputEventType::MouseButtonDown,
                                                  EApplicationInputEventType::MouseButtonUp})
    {
        SendWindowInput(Type, Type == EApplicationInputEventType::MouseMove ? "" : "LeftMouseButton", Middle);
        App->RunFrames(2);
    }
    ASSERT_TRUE(Tool->HasCurrentMeasurement());
    EXPECT_EQ(Tool->GetCurrentText(), "Cur:  60.0 mm");
    const std::vector<FColor> After = CaptureWindowPixels(*App, "measure_panel_after.png", Size);
    // The four statistics replace "--" by "Cur:  60.0 mm" and the like: in the settings panel, at
    // the right of the window, many more text pixels than the dashes had.
    const auto TextPixels = [&](const std::vector<FColor>& Pixels) {
        size_t Count = 0;
        for (int32 Y = 100; Y < Size.Y; ++Y)
            for (int32 X = Size.X * 2 / 3; X < Size.X; ++X)
            {
                const FColor& C = Pixels[size_t(Y) * size_t(Size.X) + size_t(X)];
                Count += C.R > 200 && C.G > 200 && C.B > 200 ? 1 : 0;
            }
        return Count;
    };
    EXPECT_GT(TextPixels(After), TextPixels(Before) + 400);
}
