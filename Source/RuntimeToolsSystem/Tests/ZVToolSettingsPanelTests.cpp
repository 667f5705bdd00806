/*
 * Follows the tool settings window through the start and end of a tool. OnToolStarted resets the
 * panel, looks for a panel object that suits the tool, and lets it fill the panel and offer extra
 * panels; OnToolEnded empties all of this again. The list of root windows changes only in Update,
 * which puts the settings panel and its extras last or takes them out. A change made by a start or
 * an end is therefore not visible in the list until the next Update.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/SimpleMenuSource.h"
#include "ZorvaneUI/Toolbar.h"
#include "Tools/ZVAppExportMeshesToolUI.h"

namespace
{
class FToolSettingsPanelTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        ToolUI->RegisterToolUIClasses();
        RegisterTool("Registered");
        // The last argument asks for the derived tool class, which has no panel of its own
        // registered.
        RegisterTool("Derived", true, 1, 0, true);
        Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
        Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        Other = std::make_shared<ZV::ControlPanel>("Other");
        // An unrelated window that is in the list from the start. It shows that Update neither
        // removes nor overtakes windows it does not manage.
        Root.FindOrAdd(Other, ZV::PanelPlacement{});
    }

    bool InRoot(const std::shared_ptr<ZV::Widget>& Widget) const
    {
        for (const auto& Entry : Root)
            if (Entry->Widget == Widget)
                return true;
        return false;
    }
    // Reads the extra panel through the active panel object, so it gives null once the tool has
    // ended. Tests that need the widget afterwards must fetch it before OnToolEnded.
    std::shared_ptr<ZV::Widget> ExtraOf() const
    {
        auto* UI = Cast<UPanelsTestToolUI>(Settings->ActiveToolUI.Get());
        return UI ? UI->ExtraToolbar : nullptr;
    }

    UZVToolSettingsPanel* Settings = nullptr;
    std::shared_ptr<ZV::ControlPanel> Other;
    ZV::RootWidgetList Root;
};
} // namespace

TEST_F(FToolSettingsPanelTest, ToolStartFillsThePanelAndUpdatePutsItAndItsExtrasLast)
{
    UPanelsTestTool* Tool = BeginTool("Registered");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UPanelsTestToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    EXPECT_EQ(Settings->ActiveTool.Get(), Tool);
    EXPECT_EQ(Settings->Panel->Sections.size(), 1u);
    EXPECT_TRUE(Settings->bPanelsDirty);
    std::shared_ptr<ZV::Widget> Extra = ExtraOf();
    ASSERT_EQ(Settings->ExtraPanels.size(), 1u);
    EXPECT_EQ(Settings->ExtraPanels[0].Widget, Extra);

    Settings->Update(Root);
    ASSERT_EQ(Root.size(), 3u);
    EXPECT_EQ(Root[0]->Widget, Other);
    EXPECT_EQ(Root[1]->Widget, Settings->Panel);
    EXPECT_EQ(Root[1]->Placement.Anchor.x, UZVToolUISubsystem::ToolSettingsPlacement().Anchor.x);
    EXPECT_EQ(Root[2]->Widget, Extra);
    EXPECT_EQ(Root[2]->Placement.Mode, 1);

    // A panel added meanwhile does not push the settings windows down the drawing order.
    auto Later = std::make_shared<ZV::ControlPanel>("Later");
    Root.FindOrAdd(Later, ZV::PanelPlacement{});
    // No tool started or ended since the last call, yet the windows must move again: the order
    // goes from Other, settings, extra, Later to Other, Later, settings, extra.
    Settings->Update(Root);
    ASSERT_EQ(Root.size(), 4u);
    EXPECT_EQ(Root[1]->Widget, Later);
    EXPECT_EQ(Root[3]->Widget, Extra);
}

TEST_F(FToolSettingsPanelTest, ToolEndEmptiesThePanelAndTheNextUpdateTakesTheWindowsOut)
{
    UPanelsTestTool* Tool = BeginTool("Registered");
    Settings->OnToolStarted(Tool);
    Settings->Update(Root);
    std::shared_ptr<ZV::Widget> Extra = ExtraOf();

    Settings->OnToolEnded(Tool);
    EXPECT_TRUE(Settings->Panel->Sections.empty());
    EXPECT_EQ(Settings->ActiveToolUI.Get(), nullptr);
    EXPECT_EQ(Settings->ActiveTool.Get(), nullptr);
    EXPECT_TRUE(Settings->ExtraPanels.empty());
    EXPECT_TRUE(InRoot(Extra)); // taken out at the next update, not at once

    Settings->Update(Root);
    EXPECT_FALSE(InRoot(Extra));
    EXPECT_FALSE(InRoot(Settings->Panel));
    EXPECT_TRUE(InRoot(Other));
}

TEST_F(FToolSettingsPanelTest, StartThenEndBeforeAnyUpdateLeavesNoWindow)
{
    UPanelsTestTool* Tool = BeginTool("Registered");
    Settings->OnToolStarted(Tool);
    std::shared_ptr<ZV::Widget> Extra = ExtraOf();
    Settings->OnToolEnded(Tool);
    // No Update ran while the tool was active, so neither window has entered the list. The end
    // must cancel the pending insertion, or this call would show an empty settings window.
    Settings->Update(Root);
    EXPECT_FALSE(InRoot(Extra));
    EXPECT_FALSE(InRoot(Settings->Panel));
    EXPECT_EQ(Root.size(), 1u);
}

TEST_F(FToolSettingsPanelTest, ToolStartClearsWhatThePreviousPanelSetUp)
{
    // Leaves behind what an earlier tool could have set. The tool started below has no panel
    // object to overwrite it, so OnToolStarted itself must do the clearing.
    Settings->Panel->AddSection("Stale");
    Settings->Panel->HasAdvancedOptions = true;
    Settings->Panel->SetTitleBarMenu(std::make_shared<ZV::SimpleMenuSource>(), true);

    // Registration is by exact class: a derived tool finds no registered panel.
    UPanelsTestTool* Tool = BeginTool("Derived");
    ASSERT_NE(Cast<UPanelsDerivedTestTool>(Tool), nullptr);
    Settings->OnToolStarted(Tool);
    EXPECT_TRUE(Settings->Panel->Sections.empty());
    EXPECT_FALSE(Settings->Panel->HasAdvancedOptions);
    EXPECT_FALSE(Settings->Panel->ShowTitleBarMenu);
    EXPECT_EQ(Settings->Panel->TitleBarMenu, nullptr);
    EXPECT_EQ(Settings->ActiveToolUI.Get(), nullptr);
    // With no panel object there is nothing to show, so the start must not ask for the windows to
    // be inserted.
    EXPECT_FALSE(Settings->bPanelsDirty);

    Settings->Update(Root);
    EXPECT_FALSE(InRoot(Settings->Panel));
}

TEST_F(FToolSettingsPanelTest, TypedPanelServesDerivedToolsAndReplacesARegisteredPanel)
{
    // Unlike the lookup by exact class, the typed panel matches by inheritance: the export tool
    // and the class derived from it must both get UZVExportMeshesToolUI.
    for (UInteractiveTool* Tool : {static_cast<UInteractiveTool*>(NewObject<UZVAppExportMeshesTool>(GetTransientPackage())),
                                   static_cast<UInteractiveTool*>(NewObject<UPanelsDerivedExportTool>(GetTransientPackage()))})
    {
        Settings->OnToolStarted(Tool);
        EXPECT_NE(Cast<UZVExportMeshesToolUI>(Settings->ActiveToolUI.Get()), nullptr) << Tool->GetClass()->GetName();
        EXPECT_EQ(Settings->ActiveToolUI->GetOuter(), Settings);
        EXPECT_TRUE(Settings->bPanelsDirty);
        // Ends each tool so that the next pass starts without an active panel object left over
        // from this one.
        Settings->OnToolEnded(Tool);
    }
    // The derived tool does have a registered panel, as this direct lookup shows. The loop above
    // therefore proves that the typed panel wins over a registered one and does not merely fill a
    // gap.
    UZVInteractiveToolUI* Registered =
        ToolUI->CreateToolUI(UPanelsDerivedExportTool::StaticClass(), GetTransientPackage());
    EXPECT_NE(Cast<UPanelsExportRegisteredUI>(Registered), nullptr);
}

TEST_F(FToolSettingsPanelTest, ActiveToolAndItsPanelObjectAreReflected)
{
    // FindPropertyByName finds a member only if it is reflected, and reflection is what lets
    // Unreal's garbage collector see an object reference held in it.
    const UClass* Class = UZVToolSettingsPanel::StaticClass();
    EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
    EXPECT_NE(Class->FindPropertyByName("ActiveTool"), nullptr);
    EXPECT_NE(Class->FindPropertyByName("ActiveToolUI"), nullptr);
}
