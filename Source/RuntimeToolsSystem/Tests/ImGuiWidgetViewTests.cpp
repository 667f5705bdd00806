/*
 * Checks how widgets are drawn and how they react, by running whole frames without a display. Each
 * test sets Draw, and Step calls it and then runs the actions it queued, so edits made by a button
 * happen after the walk over the widgets has ended. Recorder widgets count their draws and Escape
 * presses and keep their rectangles, which the tests compare with the window's content area. The
 * tree tests draw top-level panels from a list instead, and change that list or a panel while it
 * is in use.
 */
#include "ImGuiFrameFixture.h"
#include "RecorderWidget.h"

#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/Toolbar.h"

#include <memory>
#include <vector>

namespace
{
class ImGuiWidgetViewTest : public ImGuiFrameFixture
{
};

TEST_F(ImGuiWidgetViewTest, EscapeReachesOneCapturingCustomWidgetOncePerPress)
{
    auto First = std::make_shared<RecorderWidget>();
    auto Second = std::make_shared<RecorderWidget>();
    First->bCapturesKeyboard = Second->bCapturesKeyboard = true;
    Draw = [&](UIActionList& Actions) {
        DrawWidget(*First, Actions, {});
        // Drawing the same widget twice in a frame must not give it the key press twice.
        DrawWidget(*First, Actions, {});
        DrawWidget(*Second, Actions, {});
    };
    Step();

    PressKey(ImGuiKey_Escape);

    EXPECT_EQ(First->Escapes + Second->Escapes, 1);
    EXPECT_EQ(First->Escapes, 1);
    EXPECT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
}

TEST_F(ImGuiWidgetViewTest, RowSharesItsWidthAmongDrawableWidgetsOnly)
{
    auto Left = std::make_shared<RecorderWidget>();
    auto Hidden = std::make_shared<RecorderWidget>();
    auto Right = std::make_shared<RecorderWidget>();
    Hidden->SetVisible(false);
    const std::vector<std::shared_ptr<ZV::Widget>> Row{Left, Hidden, nullptr, Right};
    Draw = [&](UIActionList& Actions) { DrawWidgetRow(Row, Actions, {}); };
    Steps(2);

    EXPECT_EQ(Hidden->Draws, 0);
    EXPECT_NEAR(Left->Width(), Right->Width(), 1.0f);
    // The tolerance of 20 leaves room for the spacing between the two widgets.
    EXPECT_NEAR(Left->Width() + Right->Width(), ContentWidth, 20.0f);
    EXPECT_GT(Right->Min.x, Left->Max.x);
}

TEST_F(ImGuiWidgetViewTest, RowOfOnlyHiddenWidgetsLeavesNoGap)
{
    auto Hidden = std::make_shared<RecorderWidget>();
    Hidden->SetVisible(false);
    auto After = std::make_shared<RecorderWidget>();
    const std::vector<std::shared_ptr<ZV::Widget>> HiddenRow{Hidden};
    const std::vector<std::shared_ptr<ZV::Widget>> HiddenPair{Hidden, Hidden};
    const std::vector<std::shared_ptr<ZV::Widget>> AfterRow{After};
    Draw = [&](UIActionList& Actions) {
        // If either hidden row took up space, the widget drawn after them would start below the
        // top of the content area.
        DrawWidgetRow(HiddenRow, Actions, {});
        DrawWidgetRow(HiddenPair, Actions, {});
        DrawWidgetRow(AfterRow, Actions, {});
    };
    Step();

    EXPECT_FLOAT_EQ(After->Min.y, ContentStart.y);
}

TEST_F(ImGuiWidgetViewTest, WidgetOfUnknownKindIsSkippedWithoutSpace)
{
    ZV::Widget Unknown(static_cast<std::uint64_t>(12));
    auto After = std::make_shared<RecorderWidget>();
    Draw = [&](UIActionList& Actions) {
        DrawWidget(Unknown, Actions, {});
        DrawWidget(*After, Actions, {});
    };
    Step();

    EXPECT_FLOAT_EQ(After->Min.y, ContentStart.y);
}

class WidgetTreeEditTest : public ImGuiFrameFixture
{
protected:
    // The base SetUp creates the ImGui context. Top-level mode is needed because the panels open
    // their own windows.
    void SetUp() override
    {
        ImGuiFrameFixture::SetUp();
        bTopLevel = true;
        Panel = std::make_shared<ZV::ControlPanel>("Settings");
        Entry = Roots.FindOrAdd(Panel, ZV::PanelPlacement{});
        Draw = [this](UIActionList& Actions) {
            // A copy of the list, as the interface frame walks it.
            const ZV::RootWidgetList Frame = Roots;
            for (const std::shared_ptr<ZV::RootWidgetListEntry>& Root : Frame)
                DrawTopLevelWidget(Root, Actions);
        };
    }

    ZV::RootWidgetList Roots;
    std::shared_ptr<ZV::ControlPanel> Panel;
    std::shared_ptr<ZV::RootWidgetListEntry> Entry;
};

TEST_F(WidgetTreeEditTest, CustomWidgetRebuildingItsPanelMidDrawDoesNotBreakTheWalk)
{
    auto Rebuilder = std::make_shared<RecorderWidget>();
    auto Later = std::make_shared<RecorderWidget>();
    auto Replacement = std::make_shared<RecorderWidget>();
    Panel->AddSection("First");
    Panel->AddWidget(Rebuilder);
    Panel->AddSection("Second");
    Panel->AddWidget(Later);
    // Holds its own reference to the replacement, which is in no panel until this runs.
    Rebuilder->OnDraw = [this, Replacement] {
        Panel->Clear();
        Panel->AddWidget(Replacement);
    };
    // Only the panel holds the rebuilder, so clearing the panel releases it while it draws.
    const std::weak_ptr<ZV::Widget> WeakRebuilder = Rebuilder;
    Rebuilder.reset();

    Step();

    EXPECT_TRUE(WeakRebuilder.expired());
    // The walk that had already begun finishes with the old widgets, so Later is drawn once more.
    // The replacement first appears in the next frame.
    EXPECT_EQ(Later->Draws, 1);
    EXPECT_EQ(Replacement->Draws, 0);
    Step();
    EXPECT_EQ(Later->Draws, 1);
    EXPECT_EQ(Replacement->Draws, 1);
}

TEST_F(WidgetTreeEditTest, ButtonThatClearsAndRemovesItsOwnPanelIsSafe)
{
    int Runs = 0;
    auto Done = std::make_shared<ZV::ActionSource>();
    // Drops the panel's content, its place in the list and the fixture's reference, all from
    // within the button's own action.
    Done->Action = [this, &Runs] {
        ++Runs;
        Panel->Clear();
        Roots.Remove(Panel);
        Panel.reset();
    };
    auto Button = std::make_shared<ZV::ActionButton>("Done", Done);
    Panel->AddWidget(Button);
    const std::weak_ptr<ZV::Widget> WeakButton = Button, WeakPanel = Panel;
    Button.reset();
    // The test's own references must go first, or the weak pointers could not show that the panel
    // and button were released.
    Entry.reset();
    Step();
    ImGuiWindow* Window = ImGui::FindWindowByName("Settings");
    ASSERT_NE(Window, nullptr);
    // The window exists only after a first frame. The point lies 20 pixels in and half a frame
    // height down, on the panel's first widget.
    const ImVec2 ButtonCenter(Window->DC.CursorStartPos.x + 20.0f, Window->DC.CursorStartPos.y + ImGui::GetFrameHeight() * 0.5f);

    EXPECT_EQ(Click(ButtonCenter), 1);

    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(WeakButton.expired());
    EXPECT_TRUE(WeakPanel.expired());
    EXPECT_TRUE(Roots.empty());
    // With the list empty, another frame draws nothing and queues no actions.
    EXPECT_EQ(Step(), 0);
}
} // namespace
