// The "AI Project Edit" tool in a real window under Xvfb, started as the application starts its
// tools (palette row, game mode, OpenGL renderer): a rectangle dragged over a white, UV-mapped square
// facing the camera is captured from the drawn view; with a red edit the HUD preview tints the whole
// rectangle, and with the preview hidden a short brush stroke turns the texture red under the brush
// only, which the object keeps showing after the tool is accepted.

#include "XvfbDisplay.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Async/Async.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "ScreenshotFiles.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr double Half = 60.0;
constexpr double Distance = 300.0;

/** A square in the plane spanned by Right and Up with u along Right and v along Up. */
UE::Geometry::FDynamicMesh3 MakeSquare(const FVector& Right, const FVector& Up)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& S : Signs)
        Mesh.AppendVertex(Right * (S[0] * Half) + Up * (S[1] * Half));
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UVs->ClearElements();
    for (const auto& S : Signs)
    {
        const float UV[2] = {float(0.5 + 0.5 * S[0]), float(0.5 + 0.5 * S[1])};
        UVs->AppendElement(UV);
    }
    UVs->SetTriangle(0, UE::Geometry::FIndex3i(0, 1, 2));
    UVs->SetTriangle(1, UE::Geometry::FIndex3i(0, 2, 3));
    return Mesh;
}

bool IsReddish(const FColor& C) { return C.R > C.G + 80 && C.R > C.B + 80; }

class FProjectionEditWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
            GTEST_SKIP() << "No Xvfb binary or display";
        Root = std::filesystem::temp_directory_path() / ("qelmark_projedit_window_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Root);
        ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(FWindowSettings());
        ASSERT_TRUE(Platform) << "no window on the X server";
        FApplicationSettings Settings;
        Settings.GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass();
        App = std::make_unique<FEngineApplication>(Settings, std::make_unique<FOpenGLRenderer>(), std::move(Platform));
        ASSERT_TRUE(App->Startup());
        App->RunFrames(10);
        Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        Scene = UZVSceneSubsystem::GetInstance();
        Renderer = FOpenGLRenderer::Get();
        ASSERT_TRUE(Tools && Scene && Tools->ContextActor && Renderer);
        UZVSceneSettings::SetShowGrid(false);
        Renderer->GetGridSettings().bVisible = false;
    }
    void TearDown() override
    {
        if (App)
        {
            if (Tools && Tools->HaveActiveTool())
                Tools->CancelOrCompleteActiveTool(true);
            App->Shutdown();
        }
        std::error_code Ignored;
        if (!Root.empty())
            std::filesystem::remove_all(Root, Ignored);
    }
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        FApplicationInputEvent Event;
        Event.Type = Type;
        Event.Key = FName(Key);
        Event.CursorPosition = Pixel;
        Event.bFocused = true;
        AsyncTask(ENamedThreads::GameThread, [Event] {
            FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
            Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
        });
        App->RunFrames(2);
    }
    std::vector<FColor> Capture(const char* Name)
    {
        App->RunFrames(3);
        std::vector<FColor> Result;
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Pixels, FIntPoint Size) {
            Result = Pixels;
            CaptureSize = Size;
        });
        App->RunFrames(1);
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Result, CaptureSize);
        return Result;
    }
    /** Reddish pixels in a box of 30 x 30 pixels around (CentreX, CentreY). */
    size_t CountReddish(const std::vector<FColor>& Pixels, int32 CentreX, int32 CentreY) const
    {
        size_t Count = 0;
        for (int32 Y = CentreY - 15; Y < CentreY + 15; ++Y)
            for (int32 X = CentreX - 15; X < CentreX + 15; ++X)
                if (X >= 0 && Y >= 0 && X < CaptureSize.X && Y < CaptureSize.Y)
                    Count += IsReddish(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }

    FXvfbDisplay Display;
    std::filesystem::path Root;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    FOpenGLRenderer* Renderer = nullptr;
    FIntPoint CaptureSize = FIntPoint(0, 0);
};
} // namespace

TEST_F(FProjectionEditWindowTest, AStrokeShowsTheEditUnderTheBrushOnlyAndStaysAfterAccept)
{
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    const UE::Geometry::FDynamicMesh3 Square = MakeSquare(Q.GetAxisY(), Q.GetAxisZ());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Square);
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
    UZVMaterial* Material = NewObject<UZVMaterial>(Set);
    Material->BaseColorImage = FImage(256, 256, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Material->BaseColorImage.RawData.data(), 255, Material->BaseColorImage.RawData.size());
    Set->Materials.push_back(Material);
    Object->SetMaterialSet(Set);
    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);

    auto* Tool = Cast<UQKProjectionBasedTexEditTool>(Tools->BeginToolByName("AI Project Edit"));
    ASSERT_NE(Tool, nullptr) << "the palette registers the tool";
    App->RunFrames(2);

    // The square spans about 0.26 to 0.74 of the window's width; the rectangle lies inside it.
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D From(0.32 * Size.X, 0.25 * Size.Y), To(0.68 * Size.X, 0.75 * Size.Y);
    Send(EApplicationInputEventType::MouseMove, "", From);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
    for (int32 Step = 1; Step <= 4; ++Step)
        Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (Step / 4.0));
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
    ASSERT_TRUE(Tool->HasRect());
    Tool->Settings->CaptureResolution = 256;
    Tool->Capture();
    ASSERT_TRUE(Tool->HasCapture());
    ASSERT_GT(Tool->GetSamples().size(), 1000u) << "the texels seen through the rectangle";
    const FImage& Captured = Tool->GetCapturedImage();
    const uint8* Middle = &Captured.RawData[(size_t(128) * 256 + 128) * 4];
    EXPECT_EQ(Middle[0] + Middle[1] + Middle[2] + Middle[3], 4 * 255) << "the capture holds the white texture";

    FImage Red(32, 32, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (size_t Pixel = 0; Pixel < 32 * 32; ++Pixel)
    {
        const FColor Color(255, 0, 0, 255);
        std::memcpy(&Red.RawData[Pixel * 4], &Color, 4);
    }
    Tool->ApplyEditedImage(Red);
    const int32 MidY = int32(0.5 * Size.Y);
    const int32 StrokeX = int32(0.42 * Size.X), OtherX = int32(0.6 * Size.X);
    const std::vector<FColor> Overlay = Capture("projection_edit_overlay.png");
    EXPECT_GT(CountReddish(Overlay, OtherX, MidY), 500u) << "the HUD preview tints the captured rectangle";

    Tool->Settings->bShowPreview = false;
    Tool->Settings->bShowCapturedRect = false;
    Tool->Settings->BrushRadiusPx = 20;
    Tool->Settings->BrushFalloff = 0.0f;
    const std::vector<FColor> Before = Capture("projection_edit_before.png");
    EXPECT_LT(CountReddish(Before, StrokeX, MidY), 20u);

    const FVector2D StrokeFrom(StrokeX - 10, MidY), StrokeTo(StrokeX + 10, MidY);
    Send(EApplicationInputEventType::MouseMove, "", StrokeFrom);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", StrokeFrom);
    Send(EApplicationInputEventType::MouseMove, "", StrokeTo);
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", StrokeTo);
    Send(EApplicationInputEventType::MouseMove, "", FVector2D(10, 10));
    const std::vector<FColor> Painted = Capture("projection_edit_stroke.png");
    EXPECT_GT(CountReddish(Painted, StrokeX, MidY), 500u) << "the stroke paints the edit under the brush";
    EXPECT_LT(CountReddish(Painted, OtherX, MidY), 20u) << "and nowhere else";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    const std::vector<FColor> Accepted = Capture("projection_edit_accepted.png");
    EXPECT_GT(CountReddish(Accepted, StrokeX, MidY), 500u) << "the painted texels stay on the object";
    EXPECT_LT(CountReddish(Accepted, OtherX, MidY), 20u);
}
