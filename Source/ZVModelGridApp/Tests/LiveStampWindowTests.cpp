// The "Live Stamp" tool in a real window under Xvfb: with a red stamp in the user's stamps folder,
// a click on a white, UV-mapped square facing the camera shows the stamp's patch preview in red
// around the click, and only there, while the texture stays white; "Apply Stamp" then presses it into the texture,
// which keeps showing it after the tool is accepted.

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
#include "Image/ImageUtils.h"
#include "Misc/FileHelper.h"
#include "Tools/LiveStamp/QKLiveStampTool.h"
#include "Tools/Stamps/QKStampLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
constexpr double Half = 60.0;
constexpr double Distance = 300.0;


bool IsReddish(const FColor& C) { return C.R > C.G + 80 && C.R > C.B + 80; }

class FLiveStampWindowTest : public FToolWindowTest
{
protected:
    FLiveStampWindowTest() : FToolWindowTest("livestamp") {}
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
    }
    /** Reddish pixels in a box of 40 x 40 pixels around the window's middle, or OffsetX beside it. */
    size_t CountReddishMiddle(const std::vector<FColor>& Pixels, int32 OffsetX = 0) const
    {
        size_t Count = 0;
        for (int32 Y = CaptureSize.Y / 2 - 20; Y < CaptureSize.Y / 2 + 20; ++Y)
            for (int32 X = CaptureSize.X / 2 + OffsetX - 20; X < CaptureSize.X / 2 + OffsetX + 20; ++X)
                Count += IsReddish(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }
};
} // namespace

TEST_F(FLiveStampWindowTest, ClickShowsTheStampPreviewAndApplyKeepsIt)
{
    // A stamp pair in the browser's format: red inside a one-pixel white border, so the patch shows
    // red only inside the stamp square (its addressing clamps to the white border beyond).
    const FString Stamps = QK::GetStampsFolderPath();
    FImage Stamp(8, 8, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < 8; ++Y)
        for (int32 X = 0; X < 8; ++X)
        {
            const bool bBorder = X == 0 || Y == 0 || X == 7 || Y == 7;
            const FColor Color = bBorder ? FColor(255, 255, 255, 255) : FColor(255, 0, 0, 255);
            std::memcpy(&Stamp.RawData[size_t(Y * 8 + X) * 4], &Color, 4);
        }
    ASSERT_TRUE(FImageUtils::SaveImageByExtension((Stamps + "/Red.png").c_str(), Stamp));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"type\": \"FullRGBA\", \"primary_image\": \"Red.png\"}", (Stamps + "/Red.json").c_str()));

    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    const UE::Geometry::FDynamicMesh3 Square = MakeTexturedSquare(Q.GetAxisY(), Q.GetAxisZ(), Half);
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

    auto* Tool = Cast<UQKLiveStampTool>(Tools->BeginToolByName("Live Stamp"));
    ASSERT_NE(Tool, nullptr);
    ASSERT_EQ(Tool->GetStampLibrary()->Num(), 1);
    Tool->Settings->StampRadius = 40.0f;
    Tool->SetActiveStampIndex(0);
    const std::vector<FColor> Before = Capture("live_stamp_before.png");
    EXPECT_LT(CountReddishMiddle(Before), 20u);

    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Middle(0.5 * Size.X, 0.5 * Size.Y);
    Send(EApplicationInputEventType::MouseMove, "", Middle);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Middle);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Middle);
    App->RunFrames(3);
    ASSERT_TRUE(Tool->HasStampLocation());

    const std::vector<FColor> Preview = Capture("live_stamp_preview.png");
    // The square spans about 0.24 of the window's width to each side, the stamp about 0.11.
    const int32 Beside = int32(0.19 * CaptureSize.X);
    EXPECT_GT(CountReddishMiddle(Preview), 1000u) << "the patch preview shows the stamp around the click";
    EXPECT_LT(CountReddishMiddle(Preview, Beside), 20u) << "the surface beyond the stamp square stays white";
    EXPECT_EQ(Tool->GetTexturePixels()[128 * 256 + 128], FColor(255, 255, 255, 255)) << "the texture is untouched until applied";

    Tool->ApplyStamp();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    const std::vector<FColor> Accepted = Capture("live_stamp_accepted.png");
    EXPECT_GT(CountReddishMiddle(Accepted), 1000u) << "the applied stamp shows on the object";
    EXPECT_LT(CountReddishMiddle(Accepted, -Beside), 20u);
}
