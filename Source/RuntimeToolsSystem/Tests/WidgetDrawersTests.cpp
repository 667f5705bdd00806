/*
 * Drives each widget drawer with simulated mouse and keyboard input in a headless Dear ImGui frame
 * and checks what reaches the bound value. A test binds a source to a local variable, wraps it in
 * a widget and shows it; later frames redraw that widget and report how many actions they queued.
 * Edits are written through the source after the frame, so tests compare both the action count and
 * the variable. Positions come from the last drawn item, which means that a frame must have run
 * before anything is clicked.
 */
#include "ImGuiFrameFixture.h"

#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using ZV::Vector2;
using ZV::Vector4;

// Common base of the widget tests. Show installs the widget as the content of each following
// frame, and EnterText performs a complete edit of a text field.
class WidgetDrawersTest : public ImGuiFrameFixture
{
protected:
    // Draws Widget through the view's dispatch, without a label column.
    void Show(const std::shared_ptr<ZV::Widget>& Widget)
    {
        // The lambda holds its own shared pointer, so the widget lives on after the caller's
        // temporary is gone. The step that follows draws it once, which makes its rectangle
        // available to ItemCenter.
        Draw = [Widget](UIActionList& Actions) { DrawWidget(*Widget, Actions, DrawWidgetState{}); };
        Step();
    }
    // Activates the text field drawn last, replaces its text with Text and presses Enter.
    int EnterText(const char* Text)
    {
        // One Delete empties the field only because the activating click selects the existing
        // text. The counts of all the input frames are added up, so the result covers the whole
        // edit and not just the Enter frame.
        int Actions = Click(ItemCenter());
        Actions += PressKey(ImGuiKey_Delete);
        Actions += Type(Text);
        return Actions + PressKey(ImGuiKey_Enter);
    }
};

TEST_F(WidgetDrawersTest, CheckboxClickSetsTheValueAfterTheFrame)
{
    bool Value = false;
    auto Source = std::make_shared<ZV::BoolSource>();
    Source->InitializeFromReference(&Value, {});
    Show(std::make_shared<ZV::Checkbox>("##Enabled", Source));

    // The click must queue exactly one action, and that action has already been carried out when
    // Click returns.
    EXPECT_EQ(Click(ItemCenter()), 1);
    EXPECT_TRUE(Value);
}

TEST_F(WidgetDrawersTest, RealSliderKeepsDoublePrecision)
{
    // Floats are 8 apart around 1e8: a float slider could only give 1e8 or 1e8 + 8.
    double Value = 1e8;
    auto Source = std::make_shared<ZV::DoubleSource>();
    // The range is only 1 wide, so the middle of the slider stands for 1e8 + 0.5. The limits of
    // 0.25 and 0.75 checked below allow for the grab's width and pixel rounding, yet exclude both
    // values a float could hold.
    Source->InitializeFromReference(&Value, [](bool) { return Vector2<double>(1e8, 1e8 + 1.0); }, {});
    Show(std::make_shared<ZV::RealSlider>("##Distance", Source));

    MoveMouse(ItemCenter());
    Step();
    SetMouseDown(true);
    // The press alone, without any drag, moves the slider to the mouse position, so the edit is
    // expected in this very frame.
    EXPECT_EQ(Step(), 1);
    SetMouseDown(false);
    Step();

    EXPECT_GT(Value, 1e8 + 0.25);
    EXPECT_LT(Value, 1e8 + 0.75);
}

TEST_F(WidgetDrawersTest, IntSliderDragQueuesOneEditPerChangedFrame)
{
    int Value = 0;
    std::vector<int> Seen;
    auto Source = std::make_shared<ZV::Int32Source>();
    // The setter stores the value, so that the getter returns it in the next frame, and also logs
    // it, so that the number and order of writes can be checked.
    Source->Initialize([&Value] { return Value; }, [&](int NewValue) { Value = NewValue; Seen.push_back(NewValue); },
                       [](bool) { return ZV::IntVector2{0, 1000}; }, {});
    Show(std::make_shared<ZV::IntSlider>("##Count", Source));

    const ImVec2 Start(ItemMin.x + 20.0f, ItemCenter().y);
    MoveMouse(Start);
    Step();
    SetMouseDown(true);
    Step();
    // The press may already have moved the value to the mouse position. Clearing the log leaves
    // only the writes made by the drag.
    Seen.clear();
    int Actions = 0;
    for (int Frame = 1; Frame <= 10; ++Frame)
    {
        // The range has 1000 steps across the slider, so a move of 10 pixels lands on a new value
        // and each of the ten frames must queue one edit.
        MoveMouse(ImVec2(Start.x + 10.0f * Frame, Start.y));
        Actions += Step();
    }
    SetMouseDown(false);
    Step();

    EXPECT_EQ(Actions, 10);
    ASSERT_EQ(Seen.size(), 10u);
    // Strictly rising values rule out repeated writes and writes applied out of order.
    for (size_t Index = 1; Index < Seen.size(); ++Index)
        EXPECT_GT(Seen[Index], Seen[Index - 1]);
}

TEST_F(WidgetDrawersTest, IntSliderWithoutRangeDrawsAndEdits)
{
    // An unranged source spans the whole int range, wider than Dear ImGui's sliders accept.
    int Value = 5;
    auto Source = std::make_shared<ZV::Int32Source>();
    Source->InitializeFromReference(&Value, {}, {});
    Show(std::make_shared<ZV::IntSlider>("##Unbounded", Source));

    // Only the edit count is checked; the exact value under the middle of such a wide range does
    // not matter here.
    EXPECT_EQ(Click(ItemCenter()), 1);
}

// Text to type and the number it should leave behind. The integer test reuses it and converts
// Expected to int, which is exact because its cases hold whole numbers.
struct NumberEntryCase
{
    const char* Typed;
    double Expected;
};

// Adds the parameter interface to the common fixture, so that one test body runs once per
// NumberEntryCase.
class RealTextEntryTest : public WidgetDrawersTest, public ::testing::WithParamInterface<NumberEntryCase>
{
};

TEST_P(RealTextEntryTest, EnterCommitsTheTypedDouble)
{
    // The start value differs from each expected result, so an entry that is not committed cannot
    // pass unnoticed.
    double Value = 7.5;
    auto Source = std::make_shared<ZV::DoubleSource>();
    Source->InitializeFromReference(&Value, {}, {});
    Show(std::make_shared<ZV::RealTextEntry>("##Weight", Source));

    EnterText(GetParam().Typed);

    // The comparison is exact on purpose: 0.123456789012 would come back changed if the text
    // passed through a float or a shortened format.
    EXPECT_EQ(Value, GetParam().Expected);
}

// Empty text counts as an entry of 0 and not as a cancelled edit, and exponents are accepted, so
// -2.5e3 becomes -2500.
INSTANTIATE_TEST_SUITE_P(Typed, RealTextEntryTest,
                         ::testing::Values(NumberEntryCase{"0.123456789012", 0.123456789012}, NumberEntryCase{"", 0.0},
                                           NumberEntryCase{"-2.5e3", -2500.0}));

TEST_F(WidgetDrawersTest, IntTextEntryCommitsOnEnterOnly)
{
    int Value = 3;
    auto Source = std::make_shared<ZV::Int32Source>();
    Source->InitializeFromReference(&Value, {}, {});
    Show(std::make_shared<ZV::IntTextEntry>("##Count", Source));

    Click(ItemCenter());
    PressKey(ImGuiKey_Delete);
    Type("42");
    // The typed text is still held by the field at this point; the source must not see it before
    // Enter.
    EXPECT_EQ(Value, 3);
    PressKey(ImGuiKey_Enter);
    EXPECT_EQ(Value, 42);
}

TEST_F(WidgetDrawersTest, IntTextEntryTakesTheIntegerPartOfADecimal)
{
    // The fraction is dropped towards zero, so -7.9 gives -7 and not -8. A trailing point and a
    // leading plus are accepted, while 1/2 is no number and must leave the start value of 99.
    const NumberEntryCase Cases[] = {{"12.5", 12}, {"-7.9", -7}, {"8.", 8}, {"1/2", 99}, {"+4", 4}};
    for (const NumberEntryCase& Case : Cases)
    {
        // Reset for each case, so that a result of 99 can only mean that nothing was written.
        int Value = 99;
        auto Source = std::make_shared<ZV::Int32Source>();
        Source->InitializeFromReference(&Value, {}, {});
        Show(std::make_shared<ZV::IntTextEntry>("##Count", Source));
        EnterText(Case.Typed);
        EXPECT_EQ(Value, int(Case.Expected)) << Case.Typed;
    }
}

// The button is drawn ahead of the field, so within the click's frame it takes the mouse before
// the field has had its turn. The text typed so far must still be committed when the field loses
// focus.
TEST_F(WidgetDrawersTest, TextEntryKeepsItsEditWhenAWidgetDrawnBeforeItTakesTheClick)
{
    std::string Value = "old";
    auto Source = std::make_shared<ZV::StringSource>();
    Source->Initialize([&Value] { return Value; }, [&Value](std::string Text) { Value = std::move(Text); }, {});
    auto Field = std::make_shared<ZV::TextEntry>("##Name", Source);
    ImVec2 ButtonCenter;
    Draw = [&](UIActionList& Actions) {
        ImGui::Button("Earlier", ImVec2(200.0f, 0.0f));
        // ItemCenter refers to the item drawn last, which will be the text field, so the button's
        // rectangle has to be read here, between the two draws.
        ButtonCenter = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                              (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        DrawWidget(*Field, Actions, DrawWidgetState{});
    };
    Step();

    Click(ItemCenter());
    PressKey(ImGuiKey_Delete);
    Type("new name");
    Click(ButtonCenter);
    // One more frame gives the field a chance to hand over its text after it has lost focus.
    Step();

    EXPECT_EQ(Value, "new name");
}

// The text is 1023 bytes long, one more than fits. Cutting purely by bytes would keep the first
// half of the last character and leave invalid UTF-8.
TEST_F(WidgetDrawersTest, TextEntryCutsLongTextAtACharacterBoundary)
{
    // 1021 bytes and a two-byte character: the 1022-byte field can hold only the ASCII part.
    const std::string Ascii(1021, 'a');
    std::string Value = Ascii + "\xC3\xA9";
    auto Source = std::make_shared<ZV::StringSource>();
    Source->Initialize([&Value] { return Value; }, [&Value](std::string Text) { Value = std::move(Text); }, {});
    Show(std::make_shared<ZV::TextEntry>("##Name", Source));

    Click(ItemCenter());
    PressKey(ImGuiKey_End);
    // With 1021 bytes kept there is room for exactly one more. If half a character had stayed
    // behind, the field would be full and the x would be lost.
    Type("x");
    PressKey(ImGuiKey_Enter);

    EXPECT_EQ(Value, Ascii + "x");
}

TEST_F(WidgetDrawersTest, TextEntryEscapeAbandonsTheEdit)
{
    std::string Value = "kept";
    // Counting the writes tells an edit that was dropped from one that wrote the old text back.
    int Writes = 0;
    auto Source = std::make_shared<ZV::StringSource>();
    Source->Initialize([&Value] { return Value; }, [&](std::string Text) { Value = std::move(Text); ++Writes; }, {});
    Show(std::make_shared<ZV::TextEntry>("##Name", Source));

    Click(ItemCenter());
    Type("changed");
    PressKey(ImGuiKey_Escape);
    Step();

    EXPECT_EQ(Value, "kept");
    EXPECT_EQ(Writes, 0);
}

// Shows one prompt entry bound to the member Value. The getter reads the member on each call, so a
// test can change Value and draw another frame to have the widget pick it up.
class PromptEntryTest : public WidgetDrawersTest
{
protected:
    void SetUp() override
    {
        WidgetDrawersTest::SetUp();
        Source = std::make_shared<ZV::StringSource>();
        Source->Initialize([this] { return Value; }, [this](std::string Text) { Value = std::move(Text); ++Writes; }, {});
        Show(std::make_shared<ZV::PromptEntry>("##Prompt", Source));
    }
    // The click opens the editor popup; the extra frame lets it appear and take the keyboard
    // before a test types.
    void OpenEditor()
    {
        Click(ItemCenter());
        Step();
    }

    std::string Value = "a red apple";
    int Writes = 0;
    std::shared_ptr<ZV::StringSource> Source;
};

TEST_F(PromptEntryTest, EnterCommitsTheEditedTextAndCloses)
{
    OpenEditor();
    // No Delete comes first, so the expected text is reached only if the editor opens with the old
    // text selected.
    Type("a green pear");
    PressKey(ImGuiKey_Enter);

    EXPECT_EQ(Value, "a green pear");
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(PromptEntryTest, EscapeClosesWithoutCommitting)
{
    OpenEditor();
    Type("discarded");
    PressKey(ImGuiKey_Escape);
    // The frame after the key lets the popup finish closing before its state is checked.
    Step();

    EXPECT_EQ(Value, "a red apple");
    EXPECT_EQ(Writes, 0);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(PromptEntryTest, EditingAPromptLongerThanThePreviewKeepsItsTail)
{
    // The prompt is longer than the 1022 bytes of the plain text field above, so an editor with
    // that limit would lose the tail.
    Value = std::string(1500, 'p');
    Step();
    OpenEditor();
    // End drops the selection and moves to the last character, so the exclamation mark is appended
    // instead of replacing the prompt.
    PressKey(ImGuiKey_End);
    Type("!");
    PressKey(ImGuiKey_Enter);

    EXPECT_EQ(Value, std::string(1500, 'p') + "!");
}

struct ColorRangeCase
{
    double RangeMax;
    bool bRedAboveOne;
};

class ColorPickerRangeTest : public WidgetDrawersTest, public ::testing::WithParamInterface<ColorRangeCase>
{
};

TEST_P(ColorPickerRangeTest, InlineDragOfRedHonoursTheRange)
{
    // Red starts at 1.0, the limit of the first case: there a drag to the right must change
    // nothing visible, while a limit of 4.0 leaves it room to rise.
    Vector4<float> Color(1.0f, 0.5f, 0.25f, 0.75f);
    auto Source = std::make_shared<ZV::Color3Source>();
    const double RangeMax = GetParam().RangeMax;
    Source->Initialize([&Color] { return Color; }, [&Color](Vector4<float> NewColor) { Color = NewColor; },
                       [RangeMax] { return Vector2<double>(0.0, RangeMax); }, {});
    Show(std::make_shared<ZV::ColorPicker>("Tint", Source));

    // The inline editor is the last item; red is its first field.
    const ImVec2 Red(ItemMin.x + 10.0f, ItemCenter().y);
    MoveMouse(Red);
    Step();
    SetMouseDown(true);
    Step();
    // A drag field reacts to movement and not to position, so the button is held while the mouse
    // goes 20 pixels to the right in each of three frames.
    for (int Frame = 1; Frame <= 3; ++Frame)
    {
        MoveMouse(ImVec2(Red.x + 20.0f * Frame, Red.y));
        Step();
    }
    SetMouseDown(false);
    Step();

    EXPECT_EQ(Color.x > 1.0f, GetParam().bRedAboveOne);
    // Unchanged green and blue confirm that the drag hit the red field, and unchanged alpha that a
    // three-channel edit leaves the fourth component alone.
    EXPECT_FLOAT_EQ(Color.y, 0.5f);
    EXPECT_FLOAT_EQ(Color.z, 0.25f);
    EXPECT_FLOAT_EQ(Color.w, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ColorPickerRangeTest,
                         ::testing::Values(ColorRangeCase{1.0, false}, ColorRangeCase{4.0, true}));

TEST_F(WidgetDrawersTest, ColorPopupClosedAfterAChangeRecordsARecentColor)
{
    Vector4<float> Color(0.1f, 0.2f, 0.3f, 1.0f);
    auto Source = std::make_shared<ZV::Color3Source>();
    Source->Initialize([&Color] { return Color; }, [&Color](Vector4<float> NewColor) { Color = NewColor; }, {}, {});
    Show(std::make_shared<ZV::ColorPicker>("Tint", Source));

    // The popup opens from a square at the start of the row with sides of one frame height, so
    // half a side in each direction reaches its middle.
    const float Side = ImGui::GetFrameHeight();
    Click(ImVec2(ContentStart.x + Side * 0.5f, ContentStart.y + Side * 0.5f));
    Step();
    ASSERT_TRUE(GetRecentColors().empty());
    // The colour is changed directly while the popup is open, which stands in for an edit made in
    // it. The click in the far corner then closes the popup, and only this closing records the
    // colour.
    Color = Vector4<float>(0.9f, 0.8f, 0.7f, 1.0f);
    Click(ImVec2(ScreenWidth - 10.0f, ScreenHeight - 10.0f));

    ASSERT_EQ(GetRecentColors().size(), 1u);
    EXPECT_FLOAT_EQ(GetRecentColors()[0].x, 0.9f);
    // The recorded entry carries 0 in its fourth component although the source's colour had 1.
    EXPECT_FLOAT_EQ(GetRecentColors()[0].w, 0.0f);
}

TEST_F(WidgetDrawersTest, RecentColorsMergeNearDuplicatesAndKeepTheNewest)
{
    AddRecentColor(Vector4<float>(0.5f, 0.5f, 0.5f, 0.0f));
    AddRecentColor(Vector4<float>(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(GetRecentColors().size(), 1u);

    // A difference of 0.001 counts as the same colour, and the newer value replaces the older one.
    // The next colour is 0.1 away and gets an entry of its own.
    AddRecentColor(Vector4<float>(0.501f, 0.5f, 0.5f, 0.0f));
    ASSERT_EQ(GetRecentColors().size(), 1u);
    EXPECT_FLOAT_EQ(GetRecentColors()[0].x, 0.501f);

    AddRecentColor(Vector4<float>(0.6f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(GetRecentColors().size(), 2u);

    ClearRecentColors();
    // The loop runs to the limit inclusive and so adds one colour too many. Steps of 1/64, about
    // 0.016, are far enough apart not to merge, so the oldest entry, 0, drops out: the newest
    // stands in front and 1/64 at the back.
    for (int Index = 0; Index <= RecentColorLimit; ++Index)
        AddRecentColor(Vector4<float>(Index / 64.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(GetRecentColors().size(), static_cast<size_t>(RecentColorLimit));
    EXPECT_FLOAT_EQ(GetRecentColors().front().x, RecentColorLimit / 64.0f);
    EXPECT_FLOAT_EQ(GetRecentColors().back().x, 1.0f / 64.0f);
}

// The values 10, 20 and 30 differ from the positions 0, 1 and 2, so a widget that wrote the
// position instead of the value would be noticed. The source refers to the caller's variable,
// which must outlive it.
std::shared_ptr<ZV::InlineEnumSource> MakeModeSource(int& Value)
{
    auto Source = std::make_shared<ZV::InlineEnumSource>();
    Source->AddItem({10, "Fast", "Quick and rough"});
    Source->AddItem({20, "Balanced"});
    Source->AddItem({30, "Precise"});
    Source->InitializeFromReference(&Value, {});
    return Source;
}

TEST_F(WidgetDrawersTest, EnumComboChoosesTheClickedItem)
{
    int Value = 10;
    Show(std::make_shared<ZV::EnumComboSelector>("##Mode", MakeModeSource(Value)));

    Click(ItemCenter());
    Step(); // a new popup is measured before it is shown
    // Dear ImGui names combo popups by their nesting depth, so an outermost combo can be found
    // under this name.
    ImGuiWindow* Popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(Popup, nullptr);
    // The content holds three rows of equal height, so 2.5/3 of it is the middle of the third:
    // with 60 pixels of content that is 50 below the top padding.
    const ImVec2 Third(Popup->Pos.x + Popup->Size.x * 0.5f,
                       Popup->Pos.y + ImGui::GetStyle().WindowPadding.y + Popup->ContentSize.y * (2.5f / 3.0f));
    EXPECT_EQ(Click(Third), 1);

    EXPECT_EQ(Value, 30);
}

TEST_F(WidgetDrawersTest, EscapeClosesAnOpenComboAndKeepsItsValue)
{
    int Value = 20;
    Show(std::make_shared<ZV::EnumComboSelector>("##Mode", MakeModeSource(Value)));
    Click(ItemCenter());
    Step();
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));

    PressKey(ImGuiKey_Escape);
    Step();

    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(Value, 20);
}

// With its label hidden, a set of n buttons shares the row in n equal widths.
ImVec2 EqualButtonCenter(ImVec2 Start, float Width, int Count, int Index)
{
    const float Spacing = ImGui::GetStyle().ItemSpacing.x;
    // The gaps are taken off before dividing. A width of 320 with a spacing of 10 and three
    // buttons gives (320 - 20) / 3 = 100 each, so button 1 starts at 110 and its centre is at 160.
    const float Button = (Width - (Count - 1) * Spacing) / Count;
    return ImVec2(Start.x + Index * (Button + Spacing) + Button * 0.5f, Start.y + ImGui::GetFrameHeight() * 0.5f);
}

TEST_F(WidgetDrawersTest, EnumButtonSetCommitsOnlyAnotherItem)
{
    int Value = 10;
    auto Set = std::make_shared<ZV::EnumButtonSet>("Mode", MakeModeSource(Value));
    Set->SetFlags(ZV::Widget::HideLabel);
    Show(Set);

    // Clicking the item that is already chosen must queue nothing, so that no edit without a
    // change is recorded.
    EXPECT_EQ(Click(EqualButtonCenter(ContentStart, ContentWidth, 3, 0)), 0);
    EXPECT_EQ(Click(EqualButtonCenter(ContentStart, ContentWidth, 3, 1)), 1);
    EXPECT_EQ(Value, 20);
}

TEST_F(WidgetDrawersTest, ToggleButtonSetFlipsEnabledItemsOnly)
{
    bool Locked = false, Visible = true;
    auto LockedSource = std::make_shared<ZV::BoolSource>();
    // The second callback reports whether the source is enabled. This one is permanently disabled,
    // so its button must ignore the click below.
    LockedSource->InitializeFromReference(&Locked, [] { return false; });
    auto VisibleSource = std::make_shared<ZV::BoolSource>();
    VisibleSource->InitializeFromReference(&Visible, {});
    auto Set = std::make_shared<ZV::ToggleButtonSet>("Flags");
    Set->AddItem("Locked", LockedSource, "");
    Set->AddItem("Visible", VisibleSource, "");
    Set->SetFlags(ZV::Widget::HideLabel);
    Show(Set);

    EXPECT_EQ(Click(EqualButtonCenter(ContentStart, ContentWidth, 2, 0)), 0);
    EXPECT_EQ(Click(EqualButtonCenter(ContentStart, ContentWidth, 2, 1)), 1);
    EXPECT_FALSE(Locked);
    EXPECT_FALSE(Visible);
}

TEST_F(WidgetDrawersTest, ActionButtonRunsAfterTheFrameAndNotWhileDisabled)
{
    int Runs = 0;
    bool bEnabled = true;
    auto Action = std::make_shared<ZV::ActionSource>();
    Action->Action = [&Runs] { ++Runs; };
    Action->EnabledIf = [&bEnabled] { return bEnabled; };
    Show(std::make_shared<ZV::ActionButton>("Apply", Action));

    EXPECT_EQ(Click(ItemCenter()), 1);
    EXPECT_EQ(Runs, 1);

    bEnabled = false;
    // The enabled state is asked for while drawing, so a frame has to show the button disabled
    // before it is clicked again.
    Step();
    EXPECT_EQ(Click(ItemCenter()), 0);
    EXPECT_EQ(Runs, 1);
}

TEST_F(WidgetDrawersTest, ToggleButtonFlipsItsValue)
{
    bool Value = false;
    auto Source = std::make_shared<ZV::BoolSource>();
    Source->InitializeFromReference(&Value, {});
    Show(std::make_shared<ZV::ToggleButton>("Snap", Source));

    Click(ItemCenter());
    EXPECT_TRUE(Value);
    Click(ItemCenter());
    EXPECT_FALSE(Value);
}
} // namespace
