// The "AI Stamp Edit" tool in a real window under Xvfb, started as the application starts its tools
// (palette row, game mode, OpenGL renderer): a drag on a white, UV-mapped square facing the camera
// places the stamp; after a capture and a red edit, the region shows the red blend around the
// drag's start and nowhere else; "Apply Stamp" and accepting press it into the texture, which keeps
// showing it on the object.

#include "TexturedSquareWindowFixture.h"

#include "Tools/StampEdit/QKStampBasedEditTool.h"

#include <gtest/gtest.h>

using namespace TexturedSquareWindow;
using FStampBasedEditWindowTest = FTexturedSquareWindowTest;

TEST_F(FStampBasedEditWindowTest, TheEditedStampShowsWhereItWasPlacedAndStaysAfterAccept)
{
    AddWhiteSquare(512);

    auto* Tool = Cast<UQKStampBasedEditTool>(Tools->BeginToolByName("AI Stamp Edit"));
    ASSERT_NE(Tool, nullptr) << "the palette registers the tool";
    const std::vector<FColor> Before = Capture("stamp_edit_before.png");

    // Press left of the middle and drag upwards: the stamp sits left of the middle, not on it.
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Place(0.4 * Size.X, 0.5 * Size.Y);
    Send(EApplicationInputEventType::MouseMove, "", Place);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Place);
    for (int32 Step = 1; Step <= 6; ++Step)
        Send(EApplicationInputEventType::MouseMove, "", Place - FVector2D(0, 8.0 * Step));
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Place - FVector2D(0, 48));
    ASSERT_TRUE(Tool->HasStampLocation());
    ASSERT_TRUE(Tool->GetStampROI());

    Tool->Capture(true);
    ASSERT_TRUE(Tool->HasCapture());
    FImage Red(16, 16, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (size_t Pixel = 0; Pixel < 256; ++Pixel)
    {
        const FColor Color(255, 0, 0, 255);
        std::memcpy(&Red.RawData[Pixel * 4], &Color, 4);
    }
    Tool->OnImageEditFinished(true, Red);

    const int32 PlaceX = int32(Place.X), PlaceY = int32(Place.Y);
    const int32 OtherX = int32(0.6 * Size.X);
    const std::vector<FColor> Preview = Capture("stamp_edit_preview.png");
    EXPECT_LT(CountReddish(Before, PlaceX, PlaceY), 20u);
    EXPECT_GT(CountReddish(Preview, PlaceX, PlaceY), 500u) << "the blend shows on the region where the stamp was placed";
    EXPECT_LT(CountReddish(Preview, OtherX, PlaceY), 20u) << "and nowhere else";
    EXPECT_EQ(Tool->GetTexturePixels()[256 * 512 + 128 + 20], FColor(255, 255, 255, 255)) << "the texture waits for Apply";

    Tool->ApplyStamp();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    const std::vector<FColor> Accepted = Capture("stamp_edit_accepted.png");
    EXPECT_GT(CountReddish(Accepted, PlaceX, PlaceY), 500u) << "the applied stamp shows on the object";
    EXPECT_LT(CountReddish(Accepted, OtherX, PlaceY), 20u);
}
