// Undo that reaches behind a running texture-edit tool, in a real window under Xvfb: a stamp applied
// and accepted in one Live Stamp run, then Ctrl+Z pressed in a second run, leaves the object
// without the stamp after that run is accepted, as the history says.

#include "TextureToolWindowTest.h"

#include "Image/ImageUtils.h"
#include "Misc/FileHelper.h"
#include "Tools/LiveStamp/QKLiveStampTool.h"
#include "Tools/Stamps/QKStampLibrary.h"

namespace
{
class FTextureEditUndoWindowTest : public FTextureToolWindowTest
{
protected:
    FTextureEditUndoWindowTest() : FTextureToolWindowTest("textureundo") {}

    /** A red full-colour stamp in the user's stamps folder. */
    bool WriteRedStamp() const
    {
        const FString Folder = QK::GetStampsFolderPath();
        FImage Stamp(8, 8, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        const FColor Red(255, 0, 0, 255);
        for (size_t Pixel = 0; Pixel < 64; ++Pixel)
            std::memcpy(&Stamp.RawData[Pixel * 4], &Red, 4);
        return FImageUtils::SaveImageByExtension((Folder + "/Red.png").c_str(), Stamp) &&
               FFileHelper::SaveStringToFile("{\"type\": \"FullRGBA\", \"primary_image\": \"Red.png\"}", (Folder + "/Red.json").c_str());
    }
    UQKLiveStampTool* StartLiveStamp()
    {
        auto* Tool = Cast<UQKLiveStampTool>(Tools->BeginToolByName("Live Stamp"));
        if (Tool)
        {
            Tool->Settings->StampRadius = 40.0f;
            Tool->SetActiveStampIndex(0);
        }
        App->RunFrames(2);
        return Tool;
    }
    size_t CountRedMiddle(const std::vector<FColor>& Pixels) const
    {
        return CountNear(Pixels, CaptureSize.X / 2, CaptureSize.Y / 2, 20, FColor(255, 0, 0, 255), 150);
    }
};
} // namespace

TEST_F(FTextureEditUndoWindowTest, CtrlZOfAnEarlierStampInASecondRunStaysUndoneAfterAccept)
{
    ASSERT_TRUE(WriteRedStamp());
    AddSquare(FColor(255, 255, 255, 255));
    UQKLiveStampTool* First = StartLiveStamp();
    ASSERT_NE(First, nullptr);
    Click(At(0.5, 0.5));
    ASSERT_TRUE(First->HasStampLocation());
    First->ApplyStamp();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    ASSERT_GT(CountRedMiddle(Capture("stamp_undo_first.png")), 1000u) << "the first run's stamp shows";

    UQKLiveStampTool* Second = StartLiveStamp();
    ASSERT_NE(Second, nullptr);
    PressKeyWithControl("Z", At(0.5, 0.5));
    EXPECT_EQ(Tools->GetActiveTool(), Second);
    EXPECT_LT(CountRedMiddle(Capture("stamp_undo_undone.png")), 20u) << "the running tool shows the undone image";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    EXPECT_LT(CountRedMiddle(Capture("stamp_undo_accepted.png")), 20u) << "accept brought the undone stamp back";
}
