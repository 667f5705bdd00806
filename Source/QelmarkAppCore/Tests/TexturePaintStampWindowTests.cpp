// The "Texture Paint" tool with an image stamp in a real window under Xvfb, started as the
// application starts its tools: with a red-and-blue stamp in the user's stamps folder, the panel's
// stamp picker shows the chosen stamp's thumbnail, and a click on a white, UV-mapped square facing
// the camera paints the stamp there, red left of the click and blue right of it, as the viewport
// shows while the tool runs.

#include "StampFileWriter.h"
#include "TexturedSquareWindowFixture.h"

#include "Tools/Stamps/QKStampLibrary.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include <gtest/gtest.h>

using namespace TexturedSquareWindow;

namespace
{
bool IsPureBlue(const FColor& C) { return C.B > 200 && C.R < 40 && C.G < 40; }
// The lit viewport turns the stamp's blue towards violet.
bool IsBluish(const FColor& C) { return C.B > C.R + 20 && C.B > C.G + 40; }
} // namespace

class FTexturePaintStampWindowTest : public FTexturedSquareWindowTest
{
protected:
    size_t CountIn(const std::vector<FColor>& Pixels, bool (*Test)(const FColor&), int32 MinX, int32 MinY, int32 MaxX, int32 MaxY) const
    {
        size_t Count = 0;
        for (int32 Y = std::max(MinY, 0); Y < std::min(MaxY, CaptureSize.Y); ++Y)
            for (int32 X = std::max(MinX, 0); X < std::min(MaxX, CaptureSize.X); ++X)
                Count += Test(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }
};

TEST_F(FTexturePaintStampWindowTest, ThePickedStampShowsInThePanelAndPaintsWhereClicked)
{
    const std::string Folder = QK::GetStampsFolderPath();
    std::filesystem::create_directories(Folder);
    std::vector<FColor> Halves(64);
    for (int32 Index = 0; Index < 64; ++Index)
        Halves[size_t(Index)] = Index % 8 < 4 ? FColor(255, 0, 0, 255) : FColor(0, 0, 255, 255);
    ASSERT_TRUE(StampFiles::WriteStamp(Folder, "Split", StampFiles::MakeImage(8, 8, Halves), false));
    AddWhiteSquare(512);

    auto* Tool = Cast<UQKRuntimeTexturePaintTool>(Tools->BeginToolByName("Texture Paint"));
    ASSERT_NE(Tool, nullptr) << "the palette registers the tool";
    ASSERT_TRUE(Tool->GetStampLibrary());
    ASSERT_EQ(Tool->GetStampLibrary()->Num(), 1);
    Tool->Settings->Lazyness = 0;
    Tool->Settings->Falloff = 0;
    Tool->Settings->BrushSize = 1.0f;
    Tool->Settings->bIgnoreFalloff = true;
    for (int32 Attempt = 0; Attempt < 2000 && Tool->IsBuildingPaintSurface(); ++Attempt)
        App->RunFrames(1);

    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const std::vector<FColor> NoStamp = Capture("texture_paint_stamp_none.png");
    const size_t BlueWithout = CountIn(NoStamp, IsPureBlue, 0, 0, CaptureSize.X, CaptureSize.Y);
    Tool->SetActiveStampIndex(0);
    const std::vector<FColor> Picked = Capture("texture_paint_stamp_picked.png");
    EXPECT_GT(CountIn(Picked, IsPureBlue, 0, 0, CaptureSize.X, CaptureSize.Y), BlueWithout + 100)
        << "the picker shows the chosen stamp's thumbnail";

    const FVector2D Place(0.5 * Size.X, 0.5 * Size.Y);
    const int32 X = int32(Place.X), Y = int32(Place.Y);
    EXPECT_EQ(CountIn(Picked, IsReddish, X - 60, Y - 10, X - 40, Y + 10), 0u);
    Send(EApplicationInputEventType::MouseMove, "", Place);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Place);
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Place);
    const std::vector<FColor> Painted = Capture("texture_paint_stamp_painted.png");
    // Boxes of 20 x 20 pixels left and right of the click, inside the stamp's halves and clear of
    // the blend between them (the viewport shades the texture, so colours are told by their balance).
    EXPECT_GT(CountIn(Painted, IsReddish, X - 60, Y - 10, X - 40, Y + 10), 200u) << "red half left of the click";
    EXPECT_GT(CountIn(Painted, IsBluish, X + 40, Y - 10, X + 60, Y + 10), 200u) << "blue half right of the click";
    EXPECT_EQ(CountIn(Painted, IsBluish, X - 60, Y - 10, X - 40, Y + 10), 0u);
}
