// The "Texture Paint" and "Pixel Paint" tools end to end on the headless application with
// synthetic drags over a UV-mapped square: where texels are painted, how colours blend, strokes as
// single exact undo steps, cancelled strokes, commits into the material (also for an object
// without material slots), undo of a slot switch, the settings reset, and the actions and kept
// settings both tools share.

#include "TexturePaintFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshScene/SceneFileOperations.h"
#include "Tools/TexturePaint/QKTexturePaintToolUIs.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "InteractiveToolActionSet.h"

#include <gtest/gtest.h>

namespace
{
const FColor White(255, 255, 255, 255);
constexpr int32 Size = 64;

// Row-major index into the working pixels, valid only for textures that are Size texels wide: (32,
// 32) is 32 * 64 + 32 = 2080.
int32 PixelIndex(int32 X, int32 Y) { return Y * Size + X; }

int32 CountDifferent(const std::vector<FColor>& A, const std::vector<FColor>& B)
{
    int32 Count = 0;
    // Only the common length is compared, so a difference in size alone does not count.
    for (size_t Index = 0; Index < A.size() && Index < B.size(); ++Index)
        Count += A[Index] != B[Index] ? 1 : 0;
    return Count;
}
} // namespace

// Adds the waiting that Texture Paint needs: its surface cache is built off the frame, and the
// tests let it arrive before they paint.
class FTexturePaintToolTest : public FTexturePaintFixture
{
protected:
    /** Frames until the surface cache built off the frame has arrived. */
    void WaitForSurface(UQKRuntimeTexturePaintTool* Tool)
    {
        // The attempts are bounded, so a build that never finishes lets the test go on to a
        // failing check after about two seconds or more instead of hanging it.
        for (int32 Attempt = 0; Attempt < 2000 && Tool->IsBuildingPaintSurface(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The frame lets the application take over a finished build; sleeping alone would not
            // move the tool on.
            Frame();
        }
    }

    /** Texture paint on a 64 x 64 white texture with a hard brush that follows the pointer at once. */
    UQKRuntimeTexturePaintTool* StartTexturePaint(UDynamicMeshSO*& Object, float Alpha = 1.0f)
    {
        // Object is set even when the tool does not start, so only the returned pointer tells
        // whether the start worked.
        Object = AddTexturedSquare({MakeImage(Size, Size, White)});
        UQKRuntimeTexturePaintTool* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        if (Tool)
        {
            // With no lag, no soft edge and the largest size, the texels under the pointer get the
            // full brush colour, which lets tests compare exact bytes.
            Tool->Settings->Lazyness = 0;
            Tool->Settings->Falloff = 0;
            Tool->Settings->BrushSize = 1.0f;
            Tool->Settings->Alpha = Alpha;
            Tool->Settings->PaintColor = FLinearColor(1, 0, 0, 1);
            WaitForSurface(Tool);
        }
        return Tool;
    }
};

TEST_F(FTexturePaintToolTest, StrokePaintsUnderThePointerAsOneExactUndoStep)
{
    // Follows one stroke through both histories: first the tool's own undo and redo of texels,
    // then the undo of the commit that accepting makes on the material.
    UDynamicMeshSO* Object = nullptr;
    UQKRuntimeTexturePaintTool* Tool = StartTexturePaint(Object);
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(Tool->GetSurfaceCache());
    EXPECT_FALSE(Object->IsVisible());
    // The pixels are copied, because the tool goes on changing its working texture and the copy
    // must still show the state before the stroke.
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    const int32 Steps = NumTransactions();

    // y from -10 to 10 at z = 0 is u from 0.4 to 0.6 at v = 0.5, so the pointer runs from texel 25
    // to texel 38 in row 32 and passes over (32, 32).
    Drag("LeftMouseButton", PixelAt(-10, 0), PixelAt(10, 0));
    const std::vector<FColor> After = Tool->GetTexturePixels();
    // Centre of the stroke (u = v = 0.5) is painted red with its alpha untouched; a corner is not.
    EXPECT_EQ(After[size_t(PixelIndex(32, 32))], FColor(255, 0, 0, 255));
    EXPECT_EQ(After[size_t(PixelIndex(2, 2))], White);
    EXPECT_GT(CountDifferent(Before, After), 50);
    // The whole drag must add a single transaction, however many stamps it made; otherwise the one
    // Undo below would take back only part of it.
    ASSERT_EQ(NumTransactions(), Steps + 1);

    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    History()->Redo();
    EXPECT_EQ(Tool->GetTexturePixels(), After);

    // Until here the paint is only in the tool's working texture; accepting writes it to the
    // material and shows the object again, which was hidden while the tool ran.
    Accept();
    EXPECT_TRUE(Object->IsVisible());
    const FImage& Committed = MaterialOf(Object)->BaseColorImage;
    EXPECT_EQ(PixelOf(Committed, 32, 32), FColor(255, 0, 0, 255));
    EXPECT_EQ(PixelOf(Committed, 2, 2), White);
    // Undoing the commit gives the material its white image back.
    History()->Undo();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), White);
}

TEST_F(FTexturePaintToolTest, AnUndoWhileAStrokeIsHeldTakesBackThatStrokeWhole)
{
    // The four points give two separate strokes, at z = 0 and z = 20. The helper compares whole
    // snapshots of the working texture, so a partly undone stroke would count as a difference.
    UDynamicMeshSO* Object = nullptr;
    UQKRuntimeTexturePaintTool* Tool = StartTexturePaint(Object);
    ASSERT_NE(Tool, nullptr);
    ExpectUndoDuringAStrokeWaitsForItsRelease(
        PixelAt(-10, 0), PixelAt(10, 0), PixelAt(-10, 20), PixelAt(10, 20), [Tool] { return Tool->GetTexturePixels(); },
        [](const auto& A, const auto& B) { return A == B; });
}

TEST_F(FTexturePaintToolTest, StrokesNeverCoverMoreThanTheirAlpha)
{
    // Alpha 0.5 over white: one stroke leaves linear (1, 0.5, 0.5), sRGB 188, however many of its
    // stamps overlap; a second stroke covers half of the rest, linear 0.25, sRGB 137.
    const struct
    {
        int32 Strokes;
        uint8 GreenAndBlue;
    } Cases[] = {{1, 188}, {2, 137}};
    // Each case starts from a fresh white square, so the coverage of one case does not add to the
    // next.
    for (const auto& Case : Cases)
    {
        UDynamicMeshSO* Object = nullptr;
        UQKRuntimeTexturePaintTool* Tool = StartTexturePaint(Object, 0.5f);
        ASSERT_NE(Tool, nullptr);
        for (int32 Stroke = 0; Stroke < Case.Strokes; ++Stroke)
            Drag("LeftMouseButton", PixelAt(-6, 0), PixelAt(6, 0), 8);
        // Green and blue show the coverage, as red is full in both the paint and the white below.
        // With alpha 0.5 one stroke leaves 1 - 0.5 = 0.5 of them and two leave 0.5 * 0.5 = 0.25,
        // in linear values.
        EXPECT_EQ(Tool->GetTexturePixels()[size_t(PixelIndex(32, 32))], FColor(255, Case.GreenAndBlue, Case.GreenAndBlue, 255))
            << Case.Strokes;
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
        // The old square would otherwise stay at the same place in front of the camera as the next
        // case's square.
        Scene->DeleteSceneObject(Object);
    }
}

TEST_F(FTexturePaintToolTest, TerminatedStrokeAndEmptyStrokeLeaveNothing)
{
    UDynamicMeshSO* Object = nullptr;
    UQKRuntimeTexturePaintTool* Tool = StartTexturePaint(Object);
    ASSERT_NE(Tool, nullptr);
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    const int32 Steps = NumTransactions();

    // The stroke is left open on purpose: the checks that it is running and has already changed
    // texels make the later comparison with Before prove a real rollback.
    Press("LeftMouseButton", PixelAt(0, 0));
    Move(PixelAt(10, 5));
    ASSERT_TRUE(Tool->IsInStroke());
    EXPECT_NE(Tool->GetTexturePixels(), Before);
    // Ending the sequence from outside, without a release, must restore the texels at once. The
    // release that follows only lets go of the simulated button, and the step count checked
    // further down covers it too.
    Tool->OnTerminateDragSequence();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    Release("LeftMouseButton", PixelAt(10, 5));

    // A release within the start delay paints nothing and records no step.
    Tool->Settings->Lazyness = 100;
    Press("LeftMouseButton", PixelAt(0, 0));
    Release("LeftMouseButton", PixelAt(0, 0));
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    EXPECT_EQ(NumTransactions(), Steps);

    // Cancelling the tool leaves the material as it was.
    Tool->Settings->Lazyness = 0;
    Drag("LeftMouseButton", PixelAt(-10, 0), PixelAt(10, 0));
    // False cancels instead of completing, so the stroke just drawn must be dropped with the
    // working texture.
    Tools->CancelOrCompleteActiveTool(false);
    Frame();
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 32, 32), White);
}

TEST_F(FTexturePaintToolTest, UndoOfASlotSwitchKeepsTheEditsOfTheOldSlot)
{
    // Triangle 0 (below the diagonal u = v) uses slot 0, triangle 1 slot 1.
    UDynamicMeshSO* Object = AddTexturedSquare({MakeImage(Size, Size, White), MakeImage(Size, Size, FColor(255, 0, 0, 255))}, 1);
    auto* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Lazyness = 0;
    Tool->Settings->Falloff = 0;
    Tool->Settings->BrushSize = 1.0f;
    Tool->Settings->PaintColor = FLinearColor(0, 1, 0, 1);
    WaitForSurface(Tool);
    // The drag runs at u = 0.7 to 0.8 and v = 0.2, which is texels 44 to 51 in row 12. That is on
    // triangle 0, so it paints slot 0, and (50, 10) lies under the brush.
    Drag("LeftMouseButton", PixelAt(20, -30), PixelAt(30, -30));
    const std::vector<FColor> Painted = Tool->GetTexturePixels();
    ASSERT_NE(Painted[size_t(PixelIndex(50, 10))], White);
    const int32 Steps = NumTransactions();

    // Switching slots commits the old slot's working texture into its material and loads the other
    // one, all as a single transaction. The check on (50, 10) below shows that the commit took
    // place.
    Tool->SetActiveMaterialIndex(1, true);
    WaitForSurface(Tool);
    ASSERT_EQ(NumTransactions(), Steps + 1);
    EXPECT_EQ(Tool->GetActiveMaterialIndex(), 1);
    EXPECT_NE(PixelOf(MaterialOf(Object, 0)->BaseColorImage, 50, 10), White);

    History()->Undo();
    WaitForSurface(Tool);
    EXPECT_EQ(Tool->GetActiveMaterialIndex(), 0);
    EXPECT_EQ(Tool->GetTexturePixels(), Painted);
    // The undo returns the material to white but leaves the stroke in the working texture. Both
    // halves matter: the stroke is still a step of its own in the history, and it is not yet
    // committed again.
    EXPECT_EQ(PixelOf(MaterialOf(Object, 0)->BaseColorImage, 50, 10), White);
    // The working copy is what the history stands at, so accepting commits it.
    Accept();
    const std::vector<FColor> Expected = Painted;
    const FImage& Committed = MaterialOf(Object, 0)->BaseColorImage;
    // The size is asserted first, since memcmp reads as many bytes as the committed image holds
    // and must not run past Expected.
    ASSERT_EQ(Committed.RawData.size(), Expected.size() * 4);
    EXPECT_EQ(std::memcmp(Committed.RawData.data(), Expected.data(), Committed.RawData.size()), 0);
}

TEST_F(FTexturePaintToolTest, UndoWhileTheSurfaceIsRebuiltStillRestoresTheStroke)
{
    // Both slots are white, so only the green stroke can make a texel differ from white, and the
    // final check cannot be met by the other slot's image.
    UDynamicMeshSO* Object = AddTexturedSquare({MakeImage(Size, Size, White), MakeImage(Size, Size, White)}, 1);
    auto* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Lazyness = 0;
    Tool->Settings->Falloff = 0;
    Tool->Settings->BrushSize = 1.0f;
    Tool->Settings->PaintColor = FLinearColor(0, 1, 0, 1);
    WaitForSurface(Tool);
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    Drag("LeftMouseButton", PixelAt(20, -30), PixelAt(30, -30));
    ASSERT_NE(Tool->GetTexturePixels()[size_t(PixelIndex(50, 10))], White);
    Tool->SetActiveMaterialIndex(1, true);
    WaitForSurface(Tool);

    // Undoing the switch rebuilds slot 0's surface off the frame; the stroke's undo comes before it.
    History()->Undo();
    // No frame runs between the two undos, so the second meets a tool whose surface is still being
    // built. The assert stops the test if that state is not reached, as the rest would then prove
    // nothing.
    ASSERT_TRUE(Tool->IsBuildingPaintSurface());
    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    // Accepting now commits the working texture as the history left it, without the stroke, even
    // though the rebuild was under way when the stroke was undone.
    Accept();
    EXPECT_EQ(PixelOf(MaterialOf(Object, 0)->BaseColorImage, 50, 10), White) << "accept brought back the undone stroke";
}

TEST_F(FTexturePaintToolTest, ResetRestoresEverySetting)
{
    UDynamicMeshSO* Object = nullptr;
    // The helper has already moved brush size, falloff and lag to its own values; colour and
    // channel mask are changed here, so the reset has work to do on them as well.
    UQKRuntimeTexturePaintTool* Tool = StartTexturePaint(Object);
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->PaintColor = FLinearColor(0, 1, 0, 1);
    Tool->Settings->ChannelFilter.bRed = false;
    Tool->ResetSettingsToDefaults();
    const auto* Defaults = GetDefault<UQKRuntimeTexturePaintToolSettings>();
    EXPECT_EQ(Tool->Settings->BrushSize, Defaults->BrushSize);
    EXPECT_EQ(Tool->Settings->Falloff, Defaults->Falloff);
    EXPECT_EQ(Tool->Settings->Lazyness, Defaults->Lazyness);
    EXPECT_EQ(Tool->Settings->PaintColor, Defaults->PaintColor);
    EXPECT_EQ(Tool->Settings->ChannelFilter, Defaults->ChannelFilter);
}

class FPixelPaintToolTest : public FTexturePaintFixture
{
};

// Both colour-painting tools: their three actions under their own text namespace, the nearest
// toggle reaching the setting and the texture, the broadcast of what the tool changes itself, the reset of colours and mask, and settings kept
// from one run to the next.
class FColorPaintToolsTest : public FTexturePaintFixture
{
protected:
    // Runs the same checks on either tool. The order matters: the broadcast count grows from step
    // to step, and the last part starts the tool a second time to see what was kept.
    template <class ToolType> void CheckSharedBehaviour(const char* Name, const char* Namespace)
    {
        SCOPED_TRACE(Name);
        AddTexturedSquare({MakeImage(Size, Size, White)});
        auto* Tool = Start<ToolType>(Name);
        ASSERT_NE(Tool, nullptr);
        FInteractiveToolActionSet Actions;
        Tool->RegisterActions(Actions);
        for (const int32 ID : {10100, 10200, 10201})
        {
            const FInteractiveToolAction* Action = Actions.FindActionByID(ID);
            ASSERT_NE(Action, nullptr) << ID;
            EXPECT_EQ(Action->ShortName.GetNamespace(), Namespace) << ID;
        }
        // Every change the tool makes to its settings itself is broadcast.
        int32 Broadcasts = 0;
        // Only broadcasts that name this tool's own settings object are counted, so a change to
        // another property set cannot make the counts come out right.
        Tool->OnPropertyModifiedDirectlyByTool.AddLambda([&](UObject* Changed) { Broadcasts += Changed == Tool->Settings.Get() ? 1 : 0; });
        // The starting value is read, not assumed, so the toggle check holds whichever default a
        // tool has.
        const bool bNearest = Tool->Settings->bNearestFilter;
        EXPECT_EQ(Tool->IsNearestFilter(), bNearest);
        EXPECT_TRUE(Actions.ExecuteAction(10100));
        EXPECT_EQ(Tool->Settings->bNearestFilter, !bNearest);
        // No frame runs between the action and this check: the action has to reach the texture
        // filter at once, together with the setting.
        EXPECT_EQ(Tool->IsNearestFilter(), !bNearest);
        EXPECT_EQ(Broadcasts, 1);
        // The colour is set to blue first so that picking white is a visible change, and the move
        // puts the pointer over the square, where the pick reads its texel.
        Tool->Settings->PaintColor = FLinearColor(0, 0, 1, 1);
        Move(PixelAt(0, 0));
        EXPECT_TRUE(Actions.ExecuteAction(10200));
        EXPECT_EQ(Tool->Settings->PaintColor, FLinearColor(1, 1, 1, 1)) << "picked from the white texture";
        EXPECT_EQ(Broadcasts, 2);
        // The branch is compiled only for Texture Paint, so the other tool's type need not have a
        // stamp index.
        if constexpr (std::is_same_v<ToolType, UQKRuntimeTexturePaintTool>)
        {
            Tool->SetActiveStampIndex(-5);
            EXPECT_EQ(Tool->Settings->ActiveStampIndex, -1);
            EXPECT_EQ(Broadcasts, 3);
        }

        Tool->Settings->PaintColor = FLinearColor(0, 0, 1, 1);
        Tool->Settings->ChannelFilter.bGreen = false;
        Tool->Settings->Alpha = 0.3f;
        Tool->ResetSettingsToDefaults();
        // The settings class is deduced from the tool's own Settings pointer, so the defaults
        // compared always belong to the tool type under test.
        const auto* Defaults = GetDefault<typename std::remove_pointer_t<decltype(Tool->Settings.Get())>>();
        EXPECT_EQ(Tool->Settings->PaintColor, Defaults->PaintColor);
        EXPECT_EQ(Tool->Settings->ChannelFilter, Defaults->ChannelFilter);
        EXPECT_EQ(Tool->Settings->Alpha, Defaults->Alpha);

        // 0.375 is 3/8 and exact in binary, so the equality after the restart does not depend on
        // rounding while the value was kept.
        Tool->Settings->Alpha = 0.375f;
        Accept();
        auto* Again = Start<ToolType>(Name);
        ASSERT_NE(Again, nullptr);
        EXPECT_EQ(Again->Settings->Alpha, 0.375f);
        // Resetting and accepting once more leaves default settings as the kept ones, so the 0.375
        // does not carry over to a later run.
        Again->ResetSettingsToDefaults();
        Accept();
    }
};

TEST_F(FColorPaintToolsTest, ActionsResetAndKeptSettingsWorkInBothTools)
{
    CheckSharedBehaviour<UQKRuntimePixelPaintTool>("Pixel Paint", "UQKRuntimePixelPaintTool");
    CheckSharedBehaviour<UQKRuntimeTexturePaintTool>("Texture Paint", "UQKRuntimeTexturePaintTool");
}

TEST_F(FPixelPaintToolTest, OneTexelPerFrameBlendedAndUndoneExactly)
{
    UDynamicMeshSO* Object = AddTexturedSquare({MakeImage(Size, Size, White)});
    auto* Tool = Start<UQKRuntimePixelPaintTool>("Pixel Paint");
    ASSERT_NE(Tool, nullptr);
    // Half alpha makes the number of stamps readable from the result; an opaque colour would look
    // the same after one stamp as after three.
    Tool->Settings->PaintColor = FLinearColor(1, 0, 0, 0.5f);
    const std::vector<FColor> Before = Tool->GetTexturePixels();

    // Held still over (u, v) = (0.6, 0.6), the texel is stamped once per frame; each stamp moves the
    // stroke's coverage of half-alpha red halfway to full: 1 frame gives linear (1, 0.5, 0.5),
    // sRGB 188, and 3 frames (1, 0.125, 0.125), sRGB 99.
    for (const auto& [Frames, GreenAndBlue] : {std::pair<int32, uint8>{1, 188}, std::pair<int32, uint8>{3, 99}})
    {
        Press("LeftMouseButton", PixelAt(10, 10));
        // The press already stamps once, so the loop starts at 1 and adds Frames - 1 more. For 3
        // frames the coverage goes 0.5, 0.75, 0.875, which leaves 0.125 of green and blue.
        for (int32 Held = 1; Held < Frames; ++Held)
            Frame();
        Release("LeftMouseButton", PixelAt(10, 10));
        EXPECT_EQ(CountDifferent(Before, Tool->GetTexturePixels()), 1);
        // y = z = 10 is u = v = 0.6, and 64 * 0.6 = 38.4 truncates to texel 38 both ways.
        EXPECT_EQ(Tool->GetTexturePixels()[size_t(PixelIndex(38, 38))], FColor(255, GreenAndBlue, GreenAndBlue, 255)) << Frames;
        History()->Undo();
        EXPECT_EQ(Tool->GetTexturePixels(), Before);
    }
    // Both cases above were undone, so this click gives the history one step below the drag, and
    // the two undos further down have two steps to take back.
    Press("LeftMouseButton", PixelAt(10, 10));
    Release("LeftMouseButton", PixelAt(10, 10));

    // A drag over 4 steps stamps at most one texel per frame, in the row at v = 0.6.
    const std::vector<FColor> AfterFirst = Tool->GetTexturePixels();
    Drag("LeftMouseButton", PixelAt(-30, 10), PixelAt(30, 10), 4);
    const std::vector<FColor> AfterSecond = Tool->GetTexturePixels();
    // The drag crosses columns 12 to 51, yet only 3 to 7 texels may change: the tool stamps where
    // the pointer is in a frame and does not fill the gap between two frames.
    const int32 Painted = CountDifferent(AfterFirst, AfterSecond);
    EXPECT_GE(Painted, 3);
    EXPECT_LE(Painted, 7);
    // Rows 0, 10 and 50 are far from row 38, where the drag runs, so a stamp that landed in the
    // wrong row would show here.
    for (int32 X = 0; X < Size; ++X)
        for (int32 Y : {0, 10, 50})
            EXPECT_EQ(AfterSecond[size_t(PixelIndex(X, Y))], White);

    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), AfterFirst);
    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    History()->Redo();
    History()->Redo();
    EXPECT_EQ(Tool->GetTexturePixels(), AfterSecond);

    // Shift paints the erase colour.
    KeyDown("LeftShift");
    // The texel still holds the half-covered red of the redone click, so turning white shows that
    // the erase colour was used and that it covers fully in one stamp.
    Press("LeftMouseButton", PixelAt(10, 10));
    Release("LeftMouseButton", PixelAt(10, 10));
    KeyUp("LeftShift");
    Frame();
    EXPECT_EQ(Tool->GetTexturePixels()[size_t(PixelIndex(38, 38))], White);
    Accept();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 38, 38), White);
}

TEST_F(FPixelPaintToolTest, ObjectWithoutMaterialSlotsGetsOneOnCommit)
{
    // An empty image list leaves the object without any material set, so the tool starts on a
    // blank texture of its own, 512 texels wide.
    UDynamicMeshSO* Object = AddTexturedSquare({});
    ASSERT_EQ(Object->GetMaterialSet(), nullptr);
    auto* Tool = Start<UQKRuntimePixelPaintTool>("Pixel Paint");
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(Tool->IsPaintTextureReady());
    EXPECT_EQ(Tool->GetTextureWidth(), 512);
    Press("LeftMouseButton", PixelAt(10, 10));
    Release("LeftMouseButton", PixelAt(10, 10));
    Accept();

    UZVMaterial* Material = MaterialOf(Object);
    ASSERT_NE(Material, nullptr);
    ASSERT_EQ(Material->BaseColorImage.SizeX, 512);
    // One red texel on the blank white texture, under (u, v) = (0.6, 0.6).
    int32 Red = 0;
    // Every texel is scanned, not only the expected one, so a second painted texel anywhere fails
    // the count. The expected place is 512 * 0.6 = 307.2, texel 307, with 4 texels of tolerance.
    for (int32 Y = 0; Y < 512; ++Y)
        for (int32 X = 0; X < 512; ++X)
            if (PixelOf(Material->BaseColorImage, X, Y) != White)
            {
                ++Red;
                EXPECT_EQ(PixelOf(Material->BaseColorImage, X, Y), FColor(255, 0, 0, 255));
                EXPECT_NEAR(X, 307, 4);
                EXPECT_NEAR(Y, 307, 4);
            }
    EXPECT_EQ(Red, 1);
    // The commit created the material set as part of its step, so undoing it must remove the set
    // again, not just blank the image.
    History()->Undo();
    EXPECT_EQ(Object->GetMaterialSet(), nullptr);
}

TEST_F(FPixelPaintToolTest, PaintedTextureIsSavedWithTheScene)
{
    AddTexturedSquare({MakeImage(Size, Size, White)});
    auto* Tool = Start<UQKRuntimePixelPaintTool>("Pixel Paint");
    ASSERT_NE(Tool, nullptr);
    // The settings are left at their defaults, which paint opaque red, so a single stamp gives the
    // exact colour expected after loading.
    Press("LeftMouseButton", PixelAt(10, 10));
    Release("LeftMouseButton", PixelAt(10, 10));
    Accept();
    EXPECT_TRUE(Scene->IsSceneModified());

    const FString SceneFile = (TempDir / "painted.qmk").string();
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, SceneFile);
    // The scene is emptied before loading, so the one object found afterwards comes from the file
    // and not from the scene that was saved.
    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
    FZVSceneFileOperations::LoadScene(*Scene, SceneFile);
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    auto* Loaded = Cast<UDynamicMeshSO>(Scene->GetAllObjects().front());
    ASSERT_NE(Loaded, nullptr);
    ASSERT_NE(MaterialOf(Loaded), nullptr);
    EXPECT_EQ(PixelOf(MaterialOf(Loaded)->BaseColorImage, 38, 38), FColor(255, 0, 0, 255));
    EXPECT_EQ(PixelOf(MaterialOf(Loaded)->BaseColorImage, 1, 1), White);
}

TEST_F(FTexturePaintToolTest, PanelsComeFromTheRegistryAndResetTheirTools)
{
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // The panel classes have to be registered before CreateToolUI can find one for a tool class.
    UI->RegisterToolUIClasses();
    // The material selector is there only for objects with more than one slot.
    for (const int32 Slots : {1, 3})
    {
        std::vector<FImage> Images(size_t(Slots), MakeImage(8, 8, White));
        // Both triangles use slot 0 even when there are three slots, so it is the number of slots,
        // not their use by the mesh, that brings up the selector.
        UDynamicMeshSO* Object = AddTexturedSquare(Images);
        auto* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        ASSERT_NE(Tool, nullptr);
        UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKRuntimeTexturePaintTool::StaticClass(), GetTransientPackage());
        ASSERT_NE(PanelUI, nullptr);
        EXPECT_EQ(PanelUI->GetClass(), UQKRuntimeTexturePaintToolUI::StaticClass());
        auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        PanelUI->InitializeUI(Tool, Panel);
        EXPECT_EQ(FindWidget<ZV::EnumComboSelector>(*Panel, "Active") != nullptr, Slots > 1) << Slots;
        EXPECT_TRUE(FindWidget<ZV::RealSlider>(*Panel, "Brush Size"));
        // Both values differ from the defaults expected below, 0.25 and opaque red, so the checks
        // pass only if the menu's reset reaches the tool's settings.
        Tool->Settings->BrushSize = 0.9f;
        Tool->Settings->PaintColor = FLinearColor(0, 0, 1, 1);
        ResetFromMenu(*Panel);
        EXPECT_EQ(Tool->Settings->BrushSize, 0.25f);
        EXPECT_EQ(Tool->Settings->PaintColor, FLinearColor(1, 0, 0, 1));
        WaitForSurface(Tool);
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
        Scene->DeleteSceneObject(Object);
    }

    AddTexturedSquare({MakeImage(8, 8, White)});
    auto* PixelTool = Start<UQKRuntimePixelPaintTool>("Pixel Paint");
    ASSERT_NE(PixelTool, nullptr);
    UZVInteractiveToolUI* PixelUI = UI->CreateToolUI(UQKRuntimePixelPaintTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PixelUI, nullptr);
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PixelUI->InitializeUI(PixelTool, Panel);
    auto Nearest = FindWidget<ZV::Checkbox>(*Panel, "Nearest Filter");
    ASSERT_TRUE(Nearest);
    EXPECT_TRUE(PixelTool->IsNearestFilter());
    PixelTool->Settings->bNearestFilter = false;
    // A setting written directly, without the tool's action, reaches the texture filter only when
    // a frame runs, so the check has to come after it.
    Frame();
    EXPECT_FALSE(PixelTool->IsNearestFilter());
    PixelTool->Settings->Alpha = 0.1f;
    ResetFromMenu(*Panel);
    Frame();
    EXPECT_EQ(PixelTool->Settings->Alpha, 1.0f);
    EXPECT_TRUE(PixelTool->IsNearestFilter());
}

TEST_F(FTexturePaintToolTest, ConnectedAreaLeavesTheFarSideOfAThinWall)
{
    // Two sides of a wall 2 units thick, the far one facing away; the near side maps to u < 0.5,
    // the far side to u > 0.5, both with v = (z + 50) / 100.
    UE::Geometry::FDynamicMesh3 Wall;
    // Vertices 0 to 3 form the near side and 4 to 7 the far side in the same corner order. The two
    // sides share no vertex, so no path over the surface joins them.
    for (const double X : {0.0, 2.0})
        for (const FVector2D YZ : {FVector2D(-50, -50), FVector2D(50, -50), FVector2D(50, 50), FVector2D(-50, 50)})
            Wall.AppendVertex(FVector(X, YZ.X, YZ.Y));
    Wall.AppendTriangle(0, 1, 2);
    Wall.AppendTriangle(0, 2, 3);
    // The near side's order would give (4, 5, 6); swapping the last two turns the triangle round,
    // so the far side faces away from the near one.
    Wall.AppendTriangle(4, 6, 5);
    Wall.AppendTriangle(4, 7, 6);
    Wall.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Wall.Attributes()->PrimaryUV();
    UVs->ClearElements();
    for (int32 Vertex = 0; Vertex < 8; ++Vertex)
    {
        // The point y = 0, z = 0 maps to u = 0.25 on the near side and 0.75 on the far side, with
        // v = 0.5 on both. In a 64 x 64 texture these are texels (16, 32) and (48, 32).
        const FVector P = Wall.GetVertex(Vertex);
        const float UV[2] = {float((Vertex < 4 ? 0.0 : 0.5) + (P.Y + 50) / 200), float((P.Z + 50) / 100)};
        UVs->AppendElement(UV);
    }
    // UV elements were appended in vertex order after the overlay was cleared, so element and
    // vertex numbers agree and a triangle's vertex indices serve as its UV indices.
    for (int32 Triangle = 0; Triangle < 4; ++Triangle)
        UVs->SetTriangle(Triangle, Wall.GetTriangle(Triangle));

    for (const auto Area : {EQKTexturePaintBrushAreaType::Volumetric, EQKTexturePaintBrushAreaType::Connected})
    {
        UDynamicMeshSO* Object = AddObject(Wall);
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
        UZVMaterial* Material = NewObject<UZVMaterial>(Set);
        Material->BaseColorImage = MakeImage(Size, Size, White);
        Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
        Select({Object});
        auto* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->Lazyness = 0;
        Tool->Settings->Falloff = 0;
        // The brush reaches much farther than the 2 units between the sides, so distance alone
        // does not keep paint off the far side; only the area type decides.
        Tool->Settings->BrushSize = 1.0f;
        Tool->Settings->AreaType = Area;
        WaitForSurface(Tool);
        Press("LeftMouseButton", PixelAt(0, 0));
        Release("LeftMouseButton", PixelAt(0, 0));
        const std::vector<FColor>& Pixels = Tool->GetTexturePixels();
        // Near side under the brush (u = 0.25) and the far side behind it (u = 0.75).
        EXPECT_EQ(Pixels[size_t(PixelIndex(16, 32))], FColor(255, 0, 0, 255)) << int(Area);
        // Being painted is compared with being volumetric, so one line checks both cases: the far
        // texel must change for the volumetric area and stay white for the connected one.
        EXPECT_EQ(Pixels[size_t(PixelIndex(48, 32))] != White, Area == EQKTexturePaintBrushAreaType::Volumetric) << int(Area);
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
        Scene->DeleteSceneObject(Object);
    }
}
