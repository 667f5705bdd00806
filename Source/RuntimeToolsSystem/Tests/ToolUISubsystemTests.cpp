/*
 * Exercises the tool-UI subsystem inside the wired headless application: the ordered root widget
 * list, the map from tool class to settings panel class, the visibility toggles and the comings
 * and goings of the tool settings panel. The small tool, panel and builder classes are registered
 * with the reflection macros, and the fixture's SetUp fills the class map from them before a test
 * body runs. The tests read the subsystem's own members instead of drawn output. Where a tool
 * starts or ends, UI->Tick() has to follow before the root list is inspected.
 */
#include "ToolUIFixture.h"

#include "FrameworkUI/ZVAcceptCancelPanel.h"
#include "FrameworkUI/ZVHistoryBrowser.h"
#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVSceneBrowser.h"
#include "FrameworkUI/ZVShortcutsViewer.h"
#include "FrameworkUI/ZVToolPalette.h"
#include "FrameworkUI/ZVToolSettingsPanel.h"

#include "InteractiveToolBuilder.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/HotkeyTable.h"
#include "ZorvaneUI/Toolbar.h"

// Tools and settings panels of these tests. Two panels name the same tool; the one registered later
// (declared later in this file) must win. A panel with a null tool class must never be found.
class UToolUITestTool : public UInteractiveTool
{
    OBJECT_BODY(UToolUITestTool, UInteractiveTool)
};
// Its base class has a settings panel but it has none of its own, so a lookup that climbed the
// class hierarchy would wrongly find one for it.
class UToolUIDerivedTestTool : public UToolUITestTool
{
    OBJECT_BODY(UToolUIDerivedTestTool, UToolUITestTool)
};
// No panel names this tool, which makes it the plain "nothing found" case of CreateToolUI.
class UToolUIUnservedTestTool : public UInteractiveTool
{
    OBJECT_BODY(UToolUIUnservedTestTool, UInteractiveTool)
};

// Competes with UToolUILaterPanel for the same tool and has to lose; it needs no InitializeUI
// because no test expects it to be created.
class UToolUIEarlierPanel : public UZVInteractiveToolUI
{
    OBJECT_BODY(UToolUIEarlierPanel, UZVInteractiveToolUI)
    UClass* GetToolClass() const override { return UToolUITestTool::StaticClass(); }
};
class UToolUILaterPanel : public UZVInteractiveToolUI
{
    OBJECT_BODY(UToolUILaterPanel, UZVInteractiveToolUI)
    UClass* GetToolClass() const override { return UToolUITestTool::StaticClass(); }
    // Refuses a tool of another class, or null, before touching the panel. Otherwise it keeps the
    // panel for GetControlPanel and adds one spacer, which gives the tool start test a single
    // section to count.
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override
    {
        if (!Cast<UToolUITestTool>(Tool))
            return;
        SetControlPanel(Panel);
        Panel->AddWidget(std::make_shared<ZV::Spacer>(1.0f));
    }
};
// Leaves GetToolClass as inherited, so it stands for a panel class that serves no tool.
class UToolUINullToolPanel : public UZVInteractiveToolUI
{
    OBJECT_BODY(UToolUINullToolPanel, UZVInteractiveToolUI)
};

class UToolUITestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UToolUITestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    // The tool manager becomes the outer of the new tool.
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        return NewObject<UToolUITestTool>(State.ToolManager);
    }
};

// Keep UToolUIEarlierPanel ahead of UToolUILaterPanel here as well as above: the lookup test
// relies on the second being registered after the first.
BEGIN_OBJECT_CLASS(UToolUITestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUIDerivedTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUIUnservedTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUIEarlierPanel, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUILaterPanel, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUINullToolPanel, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolUITestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

using FToolUISubsystemTest = FToolUIFixture;

TEST_F(FToolUISubsystemTest, StartUpPutsThePanelsInTheRootListInOrderWithTheHiddenOnesHidden)
{
    // The subsystem takes a UObject as the owner of an outside panel; a UZVMenu serves here merely
    // as an object to pass.
    UObject* AppOwner = NewObject<UZVMenu>(GetTransientPackage());
    auto AppPanel = std::make_shared<ZV::ControlPanel>("App Dialog");
    UI->AddPanel(AppOwner, AppPanel, UZVToolUISubsystem::FreePanelPlacement());

    // The application's panel was added after start-up and so comes last. The tool settings panel
    // is absent because no tool is running, although it already exists and has its title.
    const std::vector<std::shared_ptr<ZV::Widget>> Expected = {
        UI->AcceptCancelPanel->Toolbar, UI->SceneBrowser->Panel, UI->ShortcutsViewer->Table,
        UI->HistoryBrowser->Panel,      UI->ToolPalette->Panel,  AppPanel};
    EXPECT_EQ(RootWidgetOrder(), Expected);
    EXPECT_FALSE(UI->AcceptCancelPanel->Toolbar->IsVisible());
    EXPECT_FALSE(UI->ShortcutsViewer->Table->IsVisible());
    EXPECT_FALSE(UI->HistoryBrowser->Panel->IsVisible());
    EXPECT_TRUE(UI->SceneBrowser->Panel->IsVisible());
    EXPECT_NE(UI->ShortcutsViewer->Table->GetFlags() & ZV::Widget::Collapsible, 0);
    EXPECT_EQ(UI->ToolSettingsPanel->Panel->GetTitle(), "Tool Settings");

    // The order checked above makes the front entry the accept/cancel toolbar, so the figures
    // below are that bar's placement.
    const ZV::PanelPlacement& Bar = UI->RootWidgets->front()->Placement;
    EXPECT_EQ(Bar.Mode, 1);
    EXPECT_EQ(Bar.Offset.y, 25);
    EXPECT_EQ(Bar.Pivot.x, 0.5f);
    EXPECT_EQ(Bar.Anchor.y, 1.0f);
    EXPECT_EQ(Bar.MinWidth, 15);
    EXPECT_EQ(Bar.MaxHeight, 1);
}

TEST_F(FToolUISubsystemTest, RebuildingThePaletteReplacesItsPanelInPlaceOfTheOldOne)
{
    // Holding the old panel keeps it alive through the rebuild, so the new panel cannot be
    // allocated at the same address and compare equal to it.
    const std::shared_ptr<ZV::ControlPanel> OldPanel = UI->ToolPalette->Panel;
    UI->RebuildToolPalette();
    ASSERT_NE(UI->ToolPalette->Panel, OldPanel);
    const auto Order = RootWidgetOrder();
    EXPECT_EQ(std::count(Order.begin(), Order.end(), OldPanel), 0);
    // No application panel is added in this test, so the palette is the last entry both before and
    // after the rebuild.
    EXPECT_EQ(Order.back(), UI->ToolPalette->Panel);
    EXPECT_EQ(UI->RootWidgets->back()->Placement.Offset.y, 100);
}

TEST_F(FToolUISubsystemTest, AddPanelListsEachOwnerAndEachWidgetOnce)
{
    UObject* Owner = NewObject<UZVMenu>(GetTransientPackage());
    auto Widget = std::make_shared<ZV::ControlPanel>("Dialog");
    ZV::PanelPlacement First = UZVToolUISubsystem::FreePanelPlacement();
    // An offset of (7, 8) marks the first placement, so the check after the repeated calls can
    // tell which placement was kept.
    First.Offset = ZV::IntVector2{7, 8};
    ZV::PanelPlacement Second = UZVToolUISubsystem::SceneBrowserPlacement();
    const size_t RootCount = UI->RootWidgets->size();

    UI->AddPanel(Owner, Widget, First);
    // The same owner and widget again must change neither list, and the entry keeps its first
    // placement. The next call passes no widget and must not add an empty root entry.
    UI->AddPanel(Owner, Widget, Second);
    UI->AddPanel(Owner, nullptr, Second);

    EXPECT_EQ(UI->ExternalTopLevelPanels.size(), 1u);
    ASSERT_EQ(UI->RootWidgets->size(), RootCount + 1);
    EXPECT_EQ(UI->RootWidgets->back()->Widget, Widget);
    EXPECT_EQ(UI->RootWidgets->back()->Placement.Offset, (ZV::IntVector2{7, 8}));
    EXPECT_EQ(UI->RootWidgets->back()->Placement.Mode, 0);

    // Before the panels exist there is no list to add to, but the owner is still kept alive.
    UZVToolUISubsystem* Fresh = NewObject<UZVToolUISubsystem>(GetTransientPackage());
    Fresh->AddPanel(Owner, Widget, First);
    EXPECT_EQ(Fresh->ExternalTopLevelPanels.size(), 1u);
    EXPECT_EQ(Fresh->RootWidgets, nullptr);
}

TEST_F(FToolUISubsystemTest, SettingsPanelClassesAreFoundByTheExactToolClassAndTheLaterOneWins)
{
    // at() throws when the tool has no entry, so a missing registration fails the test here
    // instead of inserting a null.
    EXPECT_EQ(UI->ToolUIClasses.at(UToolUITestTool::StaticClass()), UToolUILaterPanel::StaticClass());
    for (const auto& [ToolClass, PanelClass] : UI->ToolUIClasses)
    {
        // Neither the abstract role of the base panel nor a panel without a tool may leave an
        // entry, whichever tool class it might be filed under.
        EXPECT_NE(PanelClass, UZVInteractiveToolUI::StaticClass());
        EXPECT_NE(PanelClass, UToolUINullToolPanel::StaticClass());
    }

    UZVInteractiveToolUI* Panel = UI->CreateToolUI(UToolUITestTool::StaticClass(), UI->ToolSettingsPanel);
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel->GetClass(), UToolUILaterPanel::StaticClass());
    // The second argument of CreateToolUI becomes the outer of the new panel.
    EXPECT_EQ(Panel->GetOuter(), UI->ToolSettingsPanel.Get());

    // The match is on the exact class: the derived tool gets nothing although its base is in the
    // map. An unserved tool and a null class also give null instead of failing.
    EXPECT_EQ(UI->CreateToolUI(UToolUIDerivedTestTool::StaticClass(), UI), nullptr);
    EXPECT_EQ(UI->CreateToolUI(UToolUIUnservedTestTool::StaticClass(), UI), nullptr);
    EXPECT_EQ(UI->CreateToolUI(nullptr, UI), nullptr);

    // Registering again finds the same pairs.
    const auto Before = UI->ToolUIClasses;
    UI->RegisterToolUIClasses();
    EXPECT_EQ(UI->ToolUIClasses, Before);
}

TEST_F(FToolUISubsystemTest, TogglesFlipTheViewerAndBrowserAndTwoTogglesRestoreThem)
{
    // Pointers to member functions let one loop body run the same sequence on both widgets;
    // SCOPED_TRACE names the case that failed.
    struct FToggleCase
    {
        const char* Name;
        bool (UZVToolUISubsystem::*IsVisible)() const;
        void (UZVToolUISubsystem::*Toggle)();
    };
    const FToggleCase Cases[] = {
        {"shortcuts", &UZVToolUISubsystem::IsShortcutsViewerVisible, &UZVToolUISubsystem::ToggleShortcutsViewer},
        {"history", &UZVToolUISubsystem::IsHistoryBrowserVisible, &UZVToolUISubsystem::ToggleHistoryBrowser},
    };
    for (const FToggleCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Each case runs hidden, shown, hidden, so it depends on both widgets being hidden at
        // start-up.
        EXPECT_FALSE((UI->*Case.IsVisible)());
        (UI->*Case.Toggle)();
        EXPECT_TRUE((UI->*Case.IsVisible)());
        (UI->*Case.Toggle)();
        EXPECT_FALSE((UI->*Case.IsVisible)());
    }
}

TEST_F(FToolUISubsystemTest, AToolStartPutsItsSettingsPanelInTheRootListAtTheNextTick)
{
    // BeginToolByName finds the builder through this name, so the registration has to come first.
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UToolUITestTool>(), "UI Test Tool",
                                                      NewObject<UToolUITestToolBuilder>(GetTransientPackage()));
    // The same panel object is expected to enter and leave the root list, so it is fetched once
    // and compared by pointer throughout.
    const std::shared_ptr<ZV::ControlPanel> Settings = UI->ToolSettingsPanel->Panel;
    // A tick with no active tool must not list the panel; this separates the effect of the tool
    // start from that of ticking.
    UI->Tick();
    const auto Idle = RootWidgetOrder();
    EXPECT_EQ(std::count(Idle.begin(), Idle.end(), Settings), 0);

    ASSERT_NE(Tools->BeginToolByName("UI Test Tool"), nullptr);
    UI->Tick();
    EXPECT_EQ(RootWidgetOrder().back(), Settings);
    EXPECT_EQ(Settings->Sections.size(), 1u);
    // The cast shows that the later panel class was chosen, and the comparison that its
    // InitializeUI was handed the subsystem's own settings panel.
    EXPECT_EQ(Cast<UToolUILaterPanel>(UI->ToolSettingsPanel->ActiveToolUI.Get())->GetControlPanel(), Settings);

    Tools->CancelOrCompleteActiveTool(true);
    UI->Tick();
    const auto Order = RootWidgetOrder();
    EXPECT_EQ(std::count(Order.begin(), Order.end(), Settings), 0);
    // Leaving the root list is not enough: the sections must go too, or the next tool would start
    // with this one's widgets.
    EXPECT_TRUE(Settings->Sections.empty());
}

TEST_F(FToolUISubsystemTest, DeinitializeClearsOnlyTheInstance)
{
    // The panels and the root list stay readable after this call. The fixture's TearDown clears
    // the instance again, which then changes nothing.
    UI->Deinitialize();
    EXPECT_EQ(UZVToolUISubsystem::GetInstance(), nullptr);
    EXPECT_NE(UI->ToolPalette, nullptr);
    EXPECT_NE(UI->RootWidgets, nullptr);
}
