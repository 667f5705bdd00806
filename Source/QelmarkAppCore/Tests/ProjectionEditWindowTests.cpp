// The "AI Project Edit" tool in a real window under Xvfb, started as the application starts its
// tools (palette row, game mode, OpenGL renderer): a rectangle dragged over a white, UV-mapped square
// facing the camera is captured from the drawn view; with a red edit the HUD preview tints the whole
// rectangle, and with the preview hidden a short brush stroke turns the texture red under the brush
// only, which the object keeps showing after the tool is accepted.

#include "TexturedSquareWindowFixture.h"

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include <gtest/gtest.h>

using namespace TexturedSquareWindow;
using FProjectionEditWindowTest = FTexturedSquareWindowTest;

TEST_F(FProjectionEditWindowTest, AStrokeShowsTheEditUnderTheBrushOnlyAndStaysAfterAccept)
{
    AddWhiteSquare(256);

    auto* Tool = Cast<UQKProjectionBasedTexEditTool>(Tools->BeginToolByName("AI Project Edit"));
    ASSERT_NE(Tool, nullptr) << "the palette registers the tool";
    // The settings a tool had when it last closed in this process come back with it; this test
    // starts from the defaults whatever ran before it.
    Tool->ResetSettingsToDefaults();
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
