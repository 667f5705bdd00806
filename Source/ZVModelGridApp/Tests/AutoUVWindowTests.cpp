// The "Auto UV" tool in a real window under Xvfb, read back from the drawn pixels: with the UV
// checkerboard the laid-out box shows light and dark tiles across its faces, and switching to the
// object's own material shows an even surface again.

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
#include "Tools/AutoUV/QKAutoUVTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
class FAutoUVWindowTest : public FToolWindowTest
{
protected:
    FAutoUVWindowTest() : FToolWindowTest("autouv", 5) {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        // Looking along +X at a box corner, so three faces show, from 200 away.
        Renderer->ViewProvider = [](FSceneViewDesc& View) {
            View.Location = FVector(-160, -90, 110);
            View.Rotation = FRotator(-30, 30, 0);
            View.FOVDegrees = 60.0f;
            return true;
        };
    }
    /** The viewport after the next frames, kept as Screenshots/Name. */
    std::vector<FColor> Capture(const char* Name, FIntPoint& Size)
    {
        App->RunFrames(3);
        std::vector<FColor> Pixels;
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Captured, FIntPoint CapturedSize) {
            Pixels = Captured;
            Size = CapturedSize;
        });
        App->RunFrames(1);
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Pixels, Size);
        return Pixels;
    }
    /** Light-dark steps (one neighbour at most 75% as bright as the other) along the middle rows,
        between the palette on the left and the settings panel on the right. */
    static int32 BrightnessSteps(const std::vector<FColor>& Pixels, FIntPoint Size)
    {
        int32 Steps = 0;
        for (int32 Y = Size.Y / 2 - 20; Y <= Size.Y / 2 + 20; Y += 10)
            for (int32 X = int32(0.3 * Size.X); X < int32(0.65 * Size.X); ++X)
            {
                const FColor &A = Pixels[size_t(Y) * size_t(Size.X) + size_t(X - 1)], &B = Pixels[size_t(Y) * size_t(Size.X) + size_t(X)];
                const double LA = A.R + A.G + A.B, LB = B.R + B.G + B.B;
                if (std::min(LA, LB) > 60 && std::min(LA, LB) < 0.75 * std::max(LA, LB)) ++Steps;
            }
        return Steps;
    }
};
} // namespace

TEST_F(FAutoUVWindowTest, TheCheckerShowsTilesOnTheLaidOutBoxAndShadedHidesThem)
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(40, 40, 40));
    Box.EdgeVertices = UE::Geometry::FIndex3i(6, 6, 6);
    const UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
    Scene->SetSelected(Object, false, true);
    // The scene's wire overlay (on from the start) would stripe the shaded surface.
    UZVSceneSettings::SetShowWireframe(false);
    App->RunFrames(2);
    auto* Tool = Cast<UQKAutoUVTool>(Tools->BeginToolByName("Auto UV"));
    ASSERT_NE(Tool, nullptr);
    Tool->VisualizationOptions->bShowBorders = Tool->VisualizationOptions->bShowUVSeams = false;
    Tool->VisualizationOptions->CheckerDensity = 40.0f;
    for (int32 Attempt = 0; Attempt < 1000 && !Tool->CanAccept(); ++Attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        App->RunFrames(1);
    }
    ASSERT_TRUE(Tool->CanAccept());

    FIntPoint Size(0, 0);
    const std::vector<FColor> Checker = Capture("autouv_checker.png", Size);
    ASSERT_EQ(Checker.size(), size_t(Size.X) * size_t(Size.Y));
    const int32 CheckerSteps = BrightnessSteps(Checker, Size);
    EXPECT_GT(CheckerSteps, 40) << "checker tiles across the faces";

    Tool->VisualizationOptions->VisualizationMode = EQKAutoUVVisualizationMode::Shaded;
    const std::vector<FColor> Shaded = Capture("autouv_shaded.png", Size);
    EXPECT_LT(BrightnessSteps(Shaded, Size), CheckerSteps / 4) << "an even surface";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(2);
    EXPECT_TRUE(Object->IsVisible());
}
