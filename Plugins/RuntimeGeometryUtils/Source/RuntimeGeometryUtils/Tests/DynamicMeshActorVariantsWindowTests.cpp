// Each dynamic-mesh actor variant in a real window under Xvfb (Mesa): its box is drawn where the
// camera puts it, and after an edit that shrinks the box the window shows the smaller one.
#include "DynamicPMCActor.h"
#include "DynamicSDMCActor.h"
#include "DynamicSMCActor.h"

#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Engine/World.h"
#include "OpenGLRenderer.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
// Sums the channel differences, from 0 for equal colours to 765 for black against white, and
// ignores alpha. The 8-bit channels widen to int before the subtraction, so a negative difference
// does not wrap.
int ColorDistance(const FColor& A, const FColor& B)
{
    return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}

class DynamicMeshActorVariantsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display has to be up before the platform below opens its window. Where it cannot
        // start, the test is skipped instead of failed.
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        FWindowSettings WindowSettings;
        WindowSettings.Size = FIntPoint(160, 120);
        WindowSettings.bVisible = false;
        auto Platform = FGlfwApplicationPlatform::Create(WindowSettings);
        ASSERT_NE(Platform, nullptr);
        auto RendererOwner = std::make_unique<FOpenGLRenderer>();
        // The pointer is taken before ownership moves into the application, and is good for as
        // long as the application lives.
        Renderer = RendererOwner.get();
        Application = std::make_unique<FEngineApplication>(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
        ASSERT_TRUE(Application->Startup());
        // Grid lines could cross the sampled pixels and pass for part of a mesh.
        Renderer->GetGridSettings().bVisible = false;
        Renderer->BackgroundColor = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
        // From X = -200 the box's front face at X = -50 is 150 units away. With a 90 degree field
        // of view the picture reaches at least 150 units to either side there, so the probe at Y =
        // 70 is well inside it.
        Renderer->ViewProvider = [](FSceneViewDesc& View) {
            View.Location = FVector(-200, 0, 0);
            View.Rotation = FRotator(0, 0, 0);
            View.FOVDegrees = 90;
            return true;
        };
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no application.
        if (Application)
        {
            Application->Shutdown();
        }
    }
    void Capture()
    {
        // Two frames are drawn first so that a new actor or an edit has reached the picture; the
        // requested capture is then delivered during the third.
        Application->RunFrames(2);
        Renderer->RequestPixelCapture(FIntRect(0, 0, 160, 120), [this](const std::vector<FColor>& Captured, FIntPoint Size) {
            Pixels = Captured;
            CaptureSize = Size;
        });
        Application->RunFrames(1);
        ASSERT_EQ(Pixels.size(), size_t(CaptureSize.X) * size_t(CaptureSize.Y));
    }
    // How far the pixel showing the point (on the box's front face, X = -50) is from the background.
    int DistanceFromBackground(double Y, double Z) const
    {
        FVector2D P;
        EXPECT_TRUE(Renderer->GetLastView().ProjectWorldToPixel(FVector(-50, Y, Z), P));
        // Clamping keeps a point projected outside the picture within the pixel array, which is
        // stored row by row.
        const int32 PX = std::clamp(int32(P.X), 0, CaptureSize.X - 1);
        const int32 PY = std::clamp(int32(P.Y), 0, CaptureSize.Y - 1);
        return ColorDistance(Pixels[size_t(PY) * size_t(CaptureSize.X) + size_t(PX)], FColor(0, 0, 255));
    }

    // Declared first and so destroyed last: the display outlives the application and its window.
    FXvfbDisplay Display;
    std::unique_ptr<FEngineApplication> Application;
    FOpenGLRenderer* Renderer = nullptr;
    std::vector<FColor> Pixels;
    FIntPoint CaptureSize = FIntPoint(0, 0);
};

TEST_F(DynamicMeshActorVariantsWindow, EachVariantShowsItsMeshAndItsEdits)
{
    struct FCase
    {
        const char* Label;
        std::function<ADynamicMeshBaseActor*(UWorld*)> Spawn;
    };
    const FCase Cases[] = {
        {"dynamic-mesh component", [](UWorld* World) -> ADynamicMeshBaseActor* { return World->SpawnActor<ADynamicSDMCActor>(); }},
        {"static-mesh component", [](UWorld* World) -> ADynamicMeshBaseActor* { return World->SpawnActor<ADynamicSMCActor>(); }},
        {"procedural-mesh component", [](UWorld* World) -> ADynamicMeshBaseActor* { return World->SpawnActor<ADynamicPMCActor>(); }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        ADynamicMeshBaseActor* Actor = Case.Spawn(Application->GetWorld());
        ASSERT_NE(Actor, nullptr);
        Capture();
        EXPECT_GT(DistanceFromBackground(0, 0), 60) << "the box's middle";
        // The default box reaches 50 units from its centre, so 35, -35 is on its face and Y = 70
        // is past its edge. A radius of 20 later leaves the first of these uncovered too.
        EXPECT_GT(DistanceFromBackground(35, -35), 60) << "near its corner";
        EXPECT_LE(DistanceFromBackground(70, 0), 6) << "beside it";

        Actor->MinimumRadius = 20.0f;
        Actor->RebuildFromSettings();
        Capture();
        EXPECT_GT(DistanceFromBackground(0, 0), 60);
        EXPECT_LE(DistanceFromBackground(35, -35), 6) << "the smaller box no longer reaches there";
        // A box left behind would cover for the next variant if that one failed to draw.
        Actor->Destroy();
    }
}
} // namespace
