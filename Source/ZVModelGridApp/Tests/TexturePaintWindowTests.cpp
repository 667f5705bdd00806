// The "Texture Paint" tool in a real window under Xvfb: a drag from the window across a white,
// UV-mapped square facing the camera paints a red band that the viewport shows while the tool runs
// and, committed into the object's material, after accept.

#include "TextureToolWindowTest.h"
#include "XvfbDisplay.h"
#include "Application/EngineApplication.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
// Builds a white textured square in front of the camera, drives the paint tool over it with
// simulated mouse events and judges the result by counting reddish pixels in captured frames. The
// same count is taken before the stroke, while the tool runs and after accept. Each count relies
// on the capture just before it, which also sets the image size used for indexing.
constexpr double Half = 60.0;
constexpr double Distance = 300.0;


// The channels widen to int before 80 is added, so nothing wraps: white gives 255 > 335, which
// fails, while pure red gives 255 > 80 and passes.
bool IsReddish(const FColor& C) { return C.R > C.G + 80 && C.R > C.B + 80; }

class FTexturePaintWindowTest : public FToolWindowTest
{
protected:
    FTexturePaintWindowTest() : FToolWindowTest("texturepaint") {}
    // Runs no frames itself, so callers must run some between events.
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
    }
    /** Reddish pixels in a band of rows around the window's middle. */
    size_t CountReddishBand(const std::vector<FColor>& Pixels) const
    {
        size_t Count = 0;
        // Twenty rows by the middle third of the columns, which contains the stroke's span of 0.42
        // to 0.58 of the width.
        for (int32 Y = CaptureSize.Y / 2 - 10; Y < CaptureSize.Y / 2 + 10; ++Y)
            for (int32 X = CaptureSize.X / 3; X < CaptureSize.X * 2 / 3; ++X)
                Count += IsReddish(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }
};
} // namespace

TEST_F(FTexturePaintWindowTest, ADragPaintsARedBandThatStaysAfterAccept)
{
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    // The corners are already laid out along the camera's right and up axes, so the object's
    // transform below only needs a translation.
    const UE::Geometry::FDynamicMesh3 Square = MakeTexturedSquare(Q.GetAxisY(), Q.GetAxisZ(), Half);
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Square);
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
    UZVMaterial* Material = NewObject<UZVMaterial>(Set);
    Material->BaseColorImage = FImage(256, 256, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Every byte at 255 makes each BGRA8 pixel opaque white, which never counts as reddish.
    std::memset(Material->BaseColorImage.RawData.data(), 255, Material->BaseColorImage.RawData.size());
    Set->Materials.push_back(Material);
    Object->SetMaterialSet(Set);
    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);

    auto* Tool = Cast<UQKRuntimeTexturePaintTool>(Tools->BeginToolByName("Texture Paint"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Lazyness = 0;
    Tool->Settings->Falloff = 0;
    Tool->Settings->BrushSize = 0.6f;
    Tool->Settings->PaintColor = FLinearColor(1, 0, 0, 1);
    // Frames must keep running while the surface is built. The loop gives up after 2000 tries
    // without failing by itself.
    for (int32 Attempt = 0; Attempt < 2000 && Tool->IsBuildingPaintSurface(); ++Attempt)
    {
        App->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<FColor> Before = Capture("texture_paint_before.png");
    EXPECT_LT(CountReddishBand(Before), 20u);

    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D From(0.42 * Size.X, 0.5 * Size.Y), To(0.58 * Size.X, 0.5 * Size.Y);
    Send(EApplicationInputEventType::MouseMove, "", From);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
    App->RunFrames(2);
    for (int32 Step = 1; Step <= 8; ++Step)
    {
        // Dividing by 8.0 keeps the fraction: each step advances 0.02 of the width, step 4 lands
        // on 0.50 and step 8 exactly on To, where the button is released.
        Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (Step / 8.0));
        App->RunFrames(2);
    }
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
    App->RunFrames(3);

    const std::vector<FColor> Painted = Capture("texture_paint_stroke.png");
    const size_t Band = CountReddishBand(Painted);
    EXPECT_GT(Band, 500u) << "the stroke shows in the viewport while the tool runs";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    const std::vector<FColor> Accepted = Capture("texture_paint_accepted.png");
    // Half leaves room for the two pictures to differ. Even with a Band of 0, at least one reddish
    // pixel is required.
    EXPECT_GT(CountReddishBand(Accepted), Band / 2) << "the committed texture shows on the object";
}
