// Opens a real window under Xvfb (Mesa), draws the ground grid and a box, and reads the pixels back.

#include "Actors/DynamicMeshActor.h"
#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "OpenGLRenderer.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Sum of the red, green and blue differences, from 0 to 765; alpha is ignored. The channels are
// widened to int before subtracting, so (10, 20, 30) against (13, 18, 30) gives 3 + 2 + 0 = 5.
int ColorDistance(const FColor& A, const FColor& B)
{
    return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}
} // namespace

TEST(RendererWindowSmoke, GridAndMeshAppearWhereTheCameraPutsThem)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    FWindowSettings WindowSettings;
    WindowSettings.Size = FIntPoint(320, 240);
    auto Platform = FGlfwApplicationPlatform::Create(WindowSettings);
    ASSERT_NE(Platform, nullptr);
    FGlfwApplicationPlatform* Window = Platform.get();
    auto RendererOwner = std::make_unique<FOpenGLRenderer>();
    FOpenGLRenderer* Renderer = RendererOwner.get();
    FEngineApplication Application(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
    ASSERT_TRUE(Application.Startup());

    // The camera looks down by 25 degrees. At 320 by 240, half the vertical angle is about 37
    // degrees if the 90 span the width and 45 if they span the height, so the top row sees past
    // the horizon either way.
    Renderer->ViewProvider = [](FSceneViewDesc& View) {
        View.Location = FVector(-600, 0, 300);
        View.Rotation = FRotator(-25, 0, 0);
        View.FOVDegrees = 90;
        return true;
    };
    ADynamicMeshActor* Actor = Application.GetWorld()->SpawnActor<ADynamicMeshActor>();
    ASSERT_NE(Actor, nullptr);
    UE::Geometry::FGridBoxMeshGenerator Box;
    // Centre and half sizes: the box stands on the ground from z 0 to 100, and its face at x = -50
    // is turned to the camera at x = -600.
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 50), FVector(50, 50, 50));
    Actor->GetDynamicMeshComponent()->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));

    std::vector<FColor> Pixels;
    FIntPoint CaptureSize(0, 0);
    Application.RunFrames(2);
    // The callback runs in the RunFrames call below and writes to these locals by reference.
    Renderer->RequestPixelCapture(FIntRect(0, 0, 320, 240), [&](const std::vector<FColor>& Captured, FIntPoint Size) {
        Pixels = Captured;
        CaptureSize = Size;
    });
    Application.RunFrames(1);
    // Fatal on purpose, because the pixel lookups below index by this size.
    ASSERT_EQ(CaptureSize, Window->GetViewportSize());
    ASSERT_EQ(Pixels.size(), size_t(CaptureSize.X) * size_t(CaptureSize.Y));

    // No frame is drawn between the capture and this call, so the view is the one the captured
    // pixels were drawn with.
    const FSceneViewDesc& View = Renderer->GetLastView();
    auto PixelAt = [&](const FVector& World) {
        FVector2D P;
        EXPECT_TRUE(View.ProjectWorldToPixel(World, P));
        // Clamping keeps the index inside the capture: an X of 320.0 becomes 319 when the width is
        // 320.
        const int32 X = std::clamp(int32(P.X), 0, CaptureSize.X - 1);
        const int32 Y = std::clamp(int32(P.Y), 0, CaptureSize.Y - 1);
        return Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)];
    };
    const FLinearColor& B = Renderer->BackgroundColor;
    // Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 * 255 = 127.5 becomes 128.
    const FColor Background(uint8(B.R * 255 + 0.5f), uint8(B.G * 255 + 0.5f), uint8(B.B * 255 + 0.5f));
    // The top row looks above the horizon: background only.
    EXPECT_LE(ColorDistance(Pixels[size_t(CaptureSize.X / 2)], Background), 6);
    // The box's front face, lit grey.
    const FColor MeshPixel = PixelAt(FVector(-50, 0, 50));
    EXPECT_GT(ColorDistance(MeshPixel, Background), 60);
    // A major grid line on the ground beside the box, against the bare ground next to it.
    const FColor GridLine = PixelAt(FVector(-300, -300, 0));
    // Lies 50 units off the first point along both axes, to miss the lines crossing there. The
    // limits of 20 and 10 leave a gap, so the line and the bare ground cannot both pass with the
    // same colour.
    const FColor GroundCell = PixelAt(FVector(-350, -350, 0));
    EXPECT_GT(ColorDistance(GridLine, Background), 20);
    EXPECT_LE(ColorDistance(GroundCell, Background), 10);
    Application.Shutdown();
}

TEST(RendererWindowSmoke, DroppedFilesReachTheHandler)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    auto Platform = FGlfwApplicationPlatform::Create(FWindowSettings());
    ASSERT_NE(Platform, nullptr);
    std::vector<FString> Received;
    int32 Calls = 0;
    // The delegate is shared by the whole process and the lambda refers to locals, so it has to be
    // removed before the test returns.
    const FDelegateHandle Handle = FApplicationWindowHooks::Get().OnFilesDropped.AddLambda([&](const std::vector<FString>& Paths) {
        Received = Paths;
        ++Calls;
    });
    const char* Paths[] = {"/tmp/a mesh.obj", nullptr, "", "/tmp/b.stl"};
    // The null and empty entries are dropped and the other two keep their order. The next two
    // calls, with a count of zero and with no array, must not reach the handler at all, which is
    // why Calls stays at 1.
    Platform->HandleDroppedFiles(4, Paths);
    Platform->HandleDroppedFiles(0, Paths);
    Platform->HandleDroppedFiles(1, nullptr);
    FApplicationWindowHooks::Get().OnFilesDropped.Remove(Handle);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Received, (std::vector<FString>{"/tmp/a mesh.obj", "/tmp/b.stl"}));
}
