/*
 * Checks how panels, toolbars, hotkey tables and menus turn into ImGui windows and react to
 * clicks. Most tests put a widget into Roots, run frames in which the fixture's Draw hands each
 * root to DrawTopLevelWidget, and then look the window up by name in ImGui's internal state.
 * Clicks go to positions computed from the window's place and the current style, so frames must
 * run first to settle the layout. Two tests let a menu action destroy the menu it was started
 * from.
 */
#include "ImGuiFrameFixture.h"
#include "RecorderWidget.h"

#include "FrameworkUI/PanelWindows.h"
#include "FrameworkUI/ZVMenu.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/HotkeyTable.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/Toolbar.h"

#include "UObject/ObjectGlobals.h"
#include "UObject/ObjectPtr.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
class PanelWindowsTest : public ImGuiFrameFixture
{
protected:
    void SetUp() override
    {
        ImGuiFrameFixture::SetUp();
        bTopLevel = true;
        Draw = [this](UIActionList& Actions) {
            // Walks a copy of the list, so a widget that changes Roots while it is drawn doesn't
            // disturb the loop.
            const ZV::RootWidgetList Frame = Roots;
            for (const std::shared_ptr<ZV::RootWidgetListEntry>& Root : Frame)
                DrawTopLevelWidget(Root, Actions);
        };
    }

    static ImVec2 Center(ImVec2 Min, ImVec2 Size) { return ImVec2(Min.x + Size.x * 0.5f, Min.y + Size.y * 0.5f); }

    ZV::RootWidgetList Roots;
};

struct PlacementCase
{
    const char* Name;
    // 0 leaves the window free to move; the cases with 1 and 2 both expect it pinned, with the
    // NoMove flag set.
    std::uint8_t Mode;
    // Serves as both pivot and anchor, so the formula below becomes (Area - Size) * value +
    // Offset. For TopRight on a screen 1000 wide, a window 200 wide would start at x = 800 - 5 =
    // 795: its right edge ends 5 short of the screen's.
    ZV::Vector2<float> PivotAndAnchor;
    ZV::IntVector2 Offset;
    // Expected top-left corner = Area * Anchor - Pivot * Size + Offset (Mode 0: untouched).
};

class PanelPlacementTest : public PanelWindowsTest, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(PanelPlacementTest, WindowSitsWhereItsPlacementPutsIt)
{
    const PlacementCase& Case = GetParam();
    auto Panel = std::make_shared<ZV::ControlPanel>("Placed");
    Panel->AddWidget(std::make_shared<RecorderWidget>());
    ZV::PanelPlacement Placement;
    Placement.Mode = Case.Mode;
    Placement.Pivot = Placement.Anchor = Case.PivotAndAnchor;
    Placement.Offset = Case.Offset;
    Roots.FindOrAdd(Panel, Placement);

    // ImGui sizes an auto-fitted window from the content of an earlier frame, and the pivot term
    // depends on that size, so one frame would not be enough.
    Steps(3);

    ImGuiWindow* Window = ImGui::FindWindowByName("Placed");
    ASSERT_NE(Window, nullptr);
    const ImVec2 Expected(ScreenWidth * Case.PivotAndAnchor.x - Case.PivotAndAnchor.x * Window->Size.x + Case.Offset.x,
                          ScreenHeight * Case.PivotAndAnchor.y - Case.PivotAndAnchor.y * Window->Size.y + Case.Offset.y);
    if (Case.Mode == 0)
    {
        EXPECT_FALSE(Window->Flags & ImGuiWindowFlags_NoMove);
        return;
    }
    EXPECT_FLOAT_EQ(Window->Pos.x, Expected.x);
    EXPECT_FLOAT_EQ(Window->Pos.y, Expected.y);
    EXPECT_TRUE(Window->Flags & ImGuiWindowFlags_NoMove);
}

// The case names become part of the test names, so GoogleTest needs them unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Placements, PanelPlacementTest,
                         ::testing::Values(PlacementCase{"BottomCentre", 1, {0.5f, 1.0f}, {0, 25}},
                                           PlacementCase{"OriginPinned", 1, {0.0f, 0.0f}, {10, 20}},
                                           PlacementCase{"TopRight", 2, {1.0f, 0.0f}, {-5, 0}},
                                           PlacementCase{"Free", 0, {0.0f, 0.0f}, {0, 0}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PanelWindowsTest, UntitledWidgetsGetWindowsOfTheirOwn)
{
    auto Titled = std::make_shared<ZV::ControlPanel>("Scene");
    auto Untitled = std::make_shared<ZV::ControlPanel>("");
    auto OtherUntitled = std::make_shared<ZV::ControlPanel>("");
    Roots.FindOrAdd(Titled, {});
    Roots.FindOrAdd(Untitled, {});
    Roots.FindOrAdd(OtherUntitled, {});

    Step();

    char Name[PanelWindowNameSize];
    // ImGui tells windows apart by name, so two empty titles would share one window. The widget's
    // address in the name keeps them separate; it is spelled out here to pin the format.
    std::snprintf(Name, sizeof(Name), "panel_%p", static_cast<const void*>(Untitled.get()));
    EXPECT_NE(ImGui::FindWindowByName("Scene"), nullptr);
    ImGuiWindow* Window = ImGui::FindWindowByName(Name);
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Window->Flags & ImGuiWindowFlags_NoTitleBar);
    FormatPanelWindowName(Name, "panel", "", OtherUntitled.get());
    EXPECT_NE(ImGui::FindWindowByName(Name), Window);
}

TEST_F(PanelWindowsTest, RowsOfDifferentWidthsInOnePanelDrawSideBySideEach)
{
    // Two multi-widget rows with different column counts, in two sections, with equal labels.
    auto Panel = std::make_shared<ZV::ControlPanel>("Rows");
    std::vector<std::shared_ptr<RecorderWidget>> Pairs, Triples;
    for (int Section = 0; Section < 2; ++Section)
    {
        Panel->AddSection(Section == 0 ? "" : "Second");
        for (auto* Row : {&Pairs, &Triples})
        {
            const size_t Count = Row == &Pairs ? 2 : 3;
            std::vector<std::shared_ptr<RecorderWidget>> Widgets;
            // The same widget goes into the flat list for the checks and into the row for drawing.
            for (size_t Index = 0; Index < Count; ++Index)
                Widgets.push_back(Row->emplace_back(std::make_shared<RecorderWidget>()));
            Panel->AddRow(Widgets[0], Widgets[1], Count == 3 ? Widgets[2] : nullptr);
        }
    }
    Roots.FindOrAdd(Panel, {});

    Steps(3);

    for (const auto* Row : {&Pairs, &Triples})
    {
        const size_t PerRow = Row == &Pairs ? 2 : 3;
        for (size_t Index = 0; Index < Row->size(); ++Index)
        {
            const RecorderWidget& Widget = *(*Row)[Index];
            EXPECT_EQ(Widget.Draws, 3);
            // The lists run on across both sections, so a multiple of PerRow starts a new row and
            // has no left neighbour. In Triples, 0 and 3 are skipped, while 1, 2, 4 and 5 are
            // compared with the widget before them.
            if (Index % PerRow != 0)
                EXPECT_GT(Widget.Min.x, (*Row)[Index - 1]->Max.x) << "columns of one row sit side by side";
        }
    }
}

TEST_F(PanelWindowsTest, ClosingAClosablePanelHidesIt)
{
    auto Panel = std::make_shared<ZV::ControlPanel>("Browser");
    Panel->Closable = true;
    Panel->AddWidget(std::make_shared<RecorderWidget>());
    Roots.FindOrAdd(Panel, {});
    Steps(2);
    ImGuiWindow* Window = ImGui::FindWindowByName("Browser");
    ASSERT_NE(Window, nullptr);
    const ImGuiStyle& Style = ImGui::GetStyle();
    const float Side = ImGui::GetFontSize();
    // Centre of ImGui's close button, a square of one font size set in by the frame padding. With
    // a font size of 13 and padding (4, 3) that is 10.5 left of the window's right edge and 9.5
    // below its top.
    const ImVec2 Close(Window->Pos.x + Window->Size.x - Style.FramePadding.x - Side * 0.5f,
                       Window->Pos.y + Style.FramePadding.y + Side * 0.5f);

    Click(Close);

    EXPECT_FALSE(Panel->IsVisible());
    // ImGui keeps a closed window in its list, so finding it by name would prove nothing. A frame
    // number that stays put over another Step shows that the window was no longer submitted.
    const int LastActive = Window->LastFrameActive;
    Step();
    EXPECT_EQ(Window->LastFrameActive, LastActive);
}

TEST_F(PanelWindowsTest, PressingTheSelectedTabDoesNotReselectIt)
{
    auto Panel = std::make_shared<ZV::ControlPanel>("Tools");
    std::vector<std::string> Tabs{"Model", "Texture"};
    Panel->SetTabs(std::move(Tabs), 0);
    std::vector<int> Selected;
    Panel->OnTabSelected = [&Selected](int Index) { Selected.push_back(Index); };
    Roots.FindOrAdd(Panel, {});
    Steps(2);
    ImGuiWindow* Window = ImGui::FindWindowByName("Tools");
    ASSERT_NE(Window, nullptr);
    const float Padding = ImGui::GetStyle().FramePadding.x;
    const float FirstWidth = ImGui::CalcTextSize("Model").x + 2.0f * Padding;
    const float Y = Window->Pos.y + ImGui::GetFrameHeight() * 0.5f;

    // With a FirstWidth of 50 this click lands at x = 49 in the window, and the one on the second
    // tab at 88, past the end of the first. Tab 0 is selected from the start, so only the second
    // click may call OnTabSelected.
    Click(ImVec2(Window->Pos.x + 24.0f + FirstWidth * 0.5f, Y));
    EXPECT_TRUE(Selected.empty());
    Click(ImVec2(Window->Pos.x + 24.0f + FirstWidth + 4.0f + 10.0f, Y));
    EXPECT_EQ(Selected, std::vector<int>{1});
    EXPECT_EQ(Panel->SelectedTab, 1);
}

TEST_F(PanelWindowsTest, TitleBarMenuActionMayRebuildItsPanel)
{
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    auto Kept = std::make_shared<RecorderWidget>();
    Panel->AddWidget(Kept);
    auto Menu = std::make_shared<ZV::SimpleMenuSource>();
    int Resets = 0;
    // The action clears the item list that holds it, so whoever runs it must keep its own copy
    // until it returns. It captures by reference, which adds no owner to Panel or Menu.
    Menu->AddItem({"Reset to Defaults", "", {}, [&] {
                       ++Resets;
                       Panel->Clear();
                       Panel->SetTitleBarMenu(nullptr, false);
                       Menu->Items.clear();
                   }});
    Panel->SetTitleBarMenu(Menu, true);
    Roots.FindOrAdd(Panel, {});
    Steps(2);
    ImGuiWindow* Window = ImGui::FindWindowByName("Tool Settings");
    ASSERT_NE(Window, nullptr);

    Click(ImVec2(Window->Pos.x + Window->Size.x - 100.0f + 5.0f, Window->Pos.y + ImGui::GetFrameHeight() * 0.5f));
    // Gives the popup a frame to be drawn and sized before its window is read for the next click.
    Step();
    ImGuiContext& G = *ImGui::GetCurrentContext();
    ASSERT_EQ(G.OpenPopupStack.Size, 1);
    ImGuiWindow* Popup = G.OpenPopupStack[0].Window;
    ASSERT_NE(Popup, nullptr);
    Click(ImVec2(Popup->Pos.x + Popup->Size.x * 0.5f, Popup->Pos.y + Popup->Size.y * 0.5f));
    Step();

    EXPECT_EQ(Resets, 1);
    EXPECT_TRUE(Panel->Sections.empty());
    // The panel let go of the menu in the action, so the local pointer must be the only owner
    // left; a higher count would mean the drawing code still holds it.
    EXPECT_EQ(Menu.use_count(), 1);
}

TEST_F(PanelWindowsTest, ToolbarWithoutDrawableWidgetsOpensNoWindow)
{
    auto Toolbar = std::make_shared<ZV::Toolbar>("Accept");
    auto Hidden = std::make_shared<RecorderWidget>();
    Hidden->SetVisible(false);
    Toolbar->AddWidget(Hidden);
    Roots.FindOrAdd(Toolbar, {});

    Step();
    // This works only before the first drawing, because ImGui remembers a window by name once it
    // has been opened.
    EXPECT_EQ(ImGui::FindWindowByName("Accept"), nullptr);

    Hidden->SetVisible(true);
    Step();
    EXPECT_NE(ImGui::FindWindowByName("Accept"), nullptr);
    EXPECT_EQ(Hidden->Draws, 1);
}

TEST_F(PanelWindowsTest, ToolbarDrawsItsWidgetsSideBySide)
{
    for (const bool bSingleRow : {true, false})
    {
        auto Toolbar = std::make_shared<ZV::Toolbar>(bSingleRow ? "Single" : "Flowing");
        Toolbar->SingleRow = bSingleRow;
        int Runs = 0;
        auto Action = std::make_shared<ZV::ActionSource>();
        Action->Action = [&Runs] { ++Runs; };
        auto Accept = std::make_shared<RecorderWidget>();
        auto Cancel = std::make_shared<RecorderWidget>();
        Toolbar->AddWidget(Accept);
        Toolbar->AddWidget(Cancel);
        // Drops the toolbar of the previous pass, so that each pass draws only its own.
        Roots.clear();
        Roots.FindOrAdd(Toolbar, {});
        Steps(3);

        EXPECT_EQ(Accept->Draws, 3);
        EXPECT_FLOAT_EQ(Accept->Min.y, Cancel->Min.y) << Toolbar->GetTitle();
        EXPECT_GT(Cancel->Min.x, Accept->Max.x) << Toolbar->GetTitle();
    }
}

TEST_F(PanelWindowsTest, HotkeyTableDrawsEveryRow)
{
    const auto MakeTable = [](const char* Title, int Rows) {
        auto Table = std::make_shared<ZV::HotkeyTable>(Title);
        Table->AddSection("Model");
        for (int Row = 0; Row < Rows; ++Row)
            Table->AddRow({{ZV::KeyChord("W", false, true, false)}, "Move the selection forward", ""});
        Table->AddGroup("Camera");
        Table->AddRow({{ZV::KeyChord("F", false, false, false)}, "Frame the selection", ""});
        return Table;
    };
    auto Short = MakeTable("Short", 1);
    auto Long = MakeTable("Long", 6);
    Roots.FindOrAdd(Short, {});
    Roots.FindOrAdd(Long, {});

    Steps(2);

    ImGuiWindow* ShortWindow = ImGui::FindWindowByName("Short");
    ImGuiWindow* LongWindow = ImGui::FindWindowByName("Long");
    ASSERT_NE(ShortWindow, nullptr);
    ASSERT_NE(LongWindow, nullptr);
    EXPECT_FLOAT_EQ(LongWindow->Size.x, 32.0f * ImGui::GetFontSize());
    const float RowHeight = ImGui::GetTextLineHeight();
    // The tables differ only in their Model rows, 6 against 1, so the longer one must be at least
    // 5 text lines taller. Spacing between rows may add to that.
    EXPECT_GE(LongWindow->ContentSize.y - ShortWindow->ContentSize.y, 5.0f * RowHeight);
}

TEST_F(PanelWindowsTest, MenuItemActionMayReplaceItsMenu)
{
    TObjectPtr<UZVMenu> Menu = NewObject<UZVMenu>(GetTransientPackage());
    int Runs = 0;
    FZVMenuItem Item;
    Item.Label = "Clear Recent";
    // Clears the item list that is being walked, and with it the item that holds this function.
    Item.OnSelected = [&] {
        ++Runs;
        Menu->Items.clear();
    };
    Menu->MenuName = "File";
    // Two copies, so there is still an item to come when the first one clears the list; Runs must
    // end at 1.
    Menu->Items = {Item, Item};
    // Replaces the fixture's Draw, since the menu is no root widget and needs a host window with a
    // menu bar.
    Draw = [&](UIActionList&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("Menu host", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar);
        if (ImGui::BeginMenuBar())
        {
            DrawImGuiSubMenu(*Menu);
            ImGui::EndMenuBar();
        }
        ImGui::End();
    };
    Steps(2);
    ImGuiWindow* Window = ImGui::FindWindowByName("Menu host");
    ASSERT_NE(Window, nullptr);
    const ImRect Bar = Window->MenuBarRect();
    Click(ImVec2(Bar.Min.x + 15.0f, (Bar.Min.y + Bar.Max.y) * 0.5f));
    Step();
    ImGuiContext& G = *ImGui::GetCurrentContext();
    ASSERT_EQ(G.OpenPopupStack.Size, 1);
    ImGuiWindow* Popup = G.OpenPopupStack[0].Window;
    ASSERT_NE(Popup, nullptr);

    // Aims at the middle of the first item: with a window padding of 8 and a line height of 13,
    // that is 14.5 below the popup's top.
    Click(ImVec2(Popup->Pos.x + 20.0f, Popup->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetTextLineHeight() * 0.5f));

    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Menu->Items.empty());
    Menu->MarkAsGarbage();
}
} // namespace
