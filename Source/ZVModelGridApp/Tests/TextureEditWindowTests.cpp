// The texture-edit tools in a real window under Xvfb, driven as a user drives them: Escape after
// strokes asks "Discard Edits?" on screen, "Keep Editing" keeps the tool and its strokes and
// "Discard Edits" ends it with the strokes gone; and the paint preview shows the texture's own
// colours, not the selection highlight.

#include "TextureToolWindowTest.h"

#include "QelmarkAppSubsystem.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include <chrono>
#include <thread>

namespace
{
const FColor White(255, 255, 255, 255);
const FColor Red(255, 0, 0, 255);

class FTextureEditWindowTest : public FTextureToolWindowTest
{
protected:
    FTextureEditWindowTest() : FTextureToolWindowTest("textureedit") {}

    /** Texture Paint on the selected square with a hard red brush, its surface built. */
    UQKRuntimeTexturePaintTool* StartTexturePaint()
    {
        auto* Tool = Cast<UQKRuntimeTexturePaintTool>(Tools->BeginToolByName("Texture Paint"));
        if (!Tool)
            return nullptr;
        Tool->Settings->Lazyness = 0;
        Tool->Settings->Falloff = 0;
        Tool->Settings->BrushSize = 0.3f;
        Tool->Settings->PaintColor = FLinearColor(1, 0, 0, 1);
        for (int32 Attempt = 0; Attempt < 5000 && Tool->IsBuildingPaintSurface(); ++Attempt)
        {
            App->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Tool;
    }
    UQKConfirmationDialog* Question() const { return UQelmarkAppSubsystem::Get()->GetConfirmationDialog(); }
    /** Runs frames until the question has been drawn with its buttons, or a while has passed. */
    bool WaitForQuestion()
    {
        for (int32 Attempt = 0; Attempt < 200; ++Attempt)
        {
            if (Question()->IsShown() && Question()->GetButtonRect(true).Width() > 0 && Question()->GetGraceFrames() == 0)
                return true;
            App->RunFrames(1);
        }
        return false;
    }
    FVector2D Centre(const FIntRect& Rect) const { return FVector2D((Rect.Min.X + Rect.Max.X) * 0.5, (Rect.Min.Y + Rect.Max.Y) * 0.5); }
    /** Red pixels in the band the strokes cover. */
    size_t CountStrokeRed(const std::vector<FColor>& Pixels) const
    {
        return CountNear(Pixels, CaptureSize.X / 2, CaptureSize.Y / 2, 30, Red, 120);
    }
};
} // namespace

TEST_F(FTextureEditWindowTest, EscapeAfterStrokesAsksAndEachAnswerDoesWhatItSays)
{
    UDynamicMeshSO* Object = AddSquare(White);
    UQKRuntimeTexturePaintTool* Tool = StartTexturePaint();
    ASSERT_NE(Tool, nullptr);
    for (const double Y : {0.47, 0.5, 0.53})
        Drag(At(0.44, Y), At(0.56, Y));
    const std::vector<FColor> Painted = Capture("discard_question_painted.png");
    const size_t StrokeRed = CountStrokeRed(Painted);
    ASSERT_GT(StrokeRed, 500u) << "the strokes show while the tool runs";

    // Escape puts the question instead of ending the tool; the dialog is drawn in the window.
    PressKey("Escape");
    ASSERT_TRUE(WaitForQuestion()) << "no question after Escape";
    EXPECT_TRUE(Tools->HaveActiveTool());
    const std::vector<FColor> Asked = Capture("discard_question_asked.png");
    const FIntRect Keep = Question()->GetButtonRect(false);
    const FIntPoint KeepCentre((Keep.Min.X + Keep.Max.X) / 2, (Keep.Min.Y + Keep.Max.Y) / 2);
    EXPECT_NE(PixelAt(Asked, KeepCentre.X, KeepCentre.Y), PixelAt(Painted, KeepCentre.X, KeepCentre.Y))
        << "the question's button is on screen";

    // "Keep Editing": the tool and its strokes stay.
    Click(Centre(Keep));
    App->RunFrames(3);
    EXPECT_FALSE(Question()->IsShown());
    ASSERT_EQ(Tools->GetActiveTool(), Tool);
    EXPECT_GT(CountStrokeRed(Capture("discard_question_kept.png")), StrokeRed / 2);

    // The Cancel of the accept bar asks the same; "Discard Edits" ends the tool and the strokes go.
    ASSERT_TRUE(Tools->CancelOrCompleteActiveTool(false));
    ASSERT_TRUE(WaitForQuestion()) << "no question after Cancel";
    Click(Centre(Question()->GetButtonRect(true)));
    App->RunFrames(3);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_FALSE(Question()->IsShown());
    EXPECT_LT(CountStrokeRed(Capture("discard_question_discarded.png")), 20u);
    const FImage& Image = Object->GetMaterialSet()->Materials[0]->BaseColorImage;
    EXPECT_EQ(std::memcmp(&Image.RawData[(128 * 256 + 128) * 4], &White, 4), 0) << "the material keeps its image";
}

TEST_F(FTextureEditWindowTest, ThePaintPreviewShowsTheTexturesOwnColours)
{
    // A blue texture stays blue in the preview: the selection highlight would turn it beige.
    UDynamicMeshSO* Object = AddSquare(FColor(120, 180, 255, 255));
    Scene->ClearSelection();
    const std::vector<FColor> Plain = Capture("paint_preview_plain.png");
    // A point away from the square's diagonal edge.
    const int32 X = CaptureSize.X / 2 + 80, Y = CaptureSize.Y / 2 + 80;
    const FColor Truth = PixelAt(Plain, X, Y);
    ASSERT_GT(int32(Truth.B), int32(Truth.R) + 60) << "the square is blue in the window";

    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);
    ASSERT_NE(StartTexturePaint(), nullptr);
    const std::vector<FColor> Preview = Capture("paint_preview_tool.png");
    const FColor Shown = PixelAt(Preview, X, Y);
    EXPECT_GT(int32(Shown.B), int32(Shown.R) + 60) << int32(Shown.R) << "," << int32(Shown.G) << "," << int32(Shown.B);
    EXPECT_GT(int32(Shown.B), int32(Shown.G) + 30) << int32(Shown.R) << "," << int32(Shown.G) << "," << int32(Shown.B);
}

TEST_F(FTextureEditWindowTest, EveryTextureEditToolAsksOnlyAfterEditsAndAcceptWhileAskingClosesTheQuestion)
{
    AddSquare(White);
    for (const char* Name : {"Pixel Paint", "Live Stamp", "AI Stamp Edit", "AI Project Edit"})
    {
        SCOPED_TRACE(Name);
        ASSERT_TRUE(Tools->BeginToolByName(Name));
        App->RunFrames(2);
        // Nothing edited yet: Escape ends the tool at once.
        PressKey("Escape");
        App->RunFrames(2);
        EXPECT_FALSE(Tools->HaveActiveTool());
        EXPECT_FALSE(Question()->IsShown());

        auto* Tool = Cast<UQKRuntimeBaseTextureEditTool>(Tools->BeginToolByName(Name));
        ASSERT_NE(Tool, nullptr);
        App->RunFrames(2);
        Tool->UpdateTextureFull();  // what every edit of these tools ends with
        PressKey("Escape");
        ASSERT_TRUE(WaitForQuestion());
        EXPECT_EQ(Tools->GetActiveTool(), Tool);
        // Accepting while the question is open closes it unanswered.
        ASSERT_TRUE(Tools->AcceptActiveTool());
        App->RunFrames(3);
        EXPECT_FALSE(Tools->HaveActiveTool());
        EXPECT_FALSE(Question()->IsShown());
        EXPECT_FALSE(Question()->HasPendingResult());
    }
}
