/*
 * Builds the tool panels, places them in one root widget list and keeps them in step with the
 * running tool. InitializePanels creates the list and the panels and then subscribes to tool
 * events, so it has to run before the other panel calls have an effect; until then their null
 * checks turn them into no-ops. Tool events arrive at OnToolStarted and OnToolEnded, which inform
 * the settings panel and rebuild the shortcut table. Tick updates the accept/cancel and settings
 * panels, while the palette enters the list through RebuildToolPalette.
 */
#include "FrameworkUI/ZVToolUISubsystem.h"

#include "FrameworkUI/ImGuiWidgetView.h"
#include "FrameworkUI/ZVAcceptCancelPanel.h"
#include "FrameworkUI/ZVHistoryBrowser.h"
#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVSceneBrowser.h"
#include "FrameworkUI/ZVShortcutsViewer.h"
#include "FrameworkUI/ZVToolPalette.h"
#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ZVToolManager.h"

#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/HotkeyTable.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/Toolbar.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UZVToolUISubsystem, "RuntimeToolsSystem")
    OBJECT_PROPERTY(ToolPalette)
    OBJECT_PROPERTY(AcceptCancelPanel)
    OBJECT_PROPERTY(ToolSettingsPanel)
    OBJECT_PROPERTY(SceneBrowser)
    OBJECT_PROPERTY(ShortcutsViewer)
    OBJECT_PROPERTY(HistoryBrowser)
    OBJECT_PROPERTY(ImGuiView)
    OBJECT_PROPERTY(RegisteredAppMenus)
    OBJECT_PROPERTY(ExternalTopLevelPanels)
END_OBJECT_CLASS()

namespace
{
// A plain pointer that owns nothing: SetInstance fills it and Deinitialize clears it, so callers
// of GetInstance must be ready for null.
UZVToolUISubsystem* GToolUIInstance = nullptr;

// The horizontal offset is fixed at 0 and the height is automatic for every placement; only the
// remaining values differ between the panels below.
ZV::PanelPlacement MakePlacement(uint8 Mode, ZV::Vector2f Pivot, ZV::Vector2f Anchor, int32 OffsetY, int32 MinWidth,
                                 int32 MaxWidth, int32 MinHeight, int32 MaxHeight, bool bAutoWidth)
{
    ZV::PanelPlacement Placement;
    Placement.Mode = Mode;
    Placement.Pivot = Pivot;
    Placement.Anchor = Anchor;
    Placement.Offset = ZV::IntVector2{0, OffsetY};
    Placement.MinWidth = MinWidth;
    Placement.MaxWidth = MaxWidth;
    Placement.MinHeight = MinHeight;
    Placement.MaxHeight = MaxHeight;
    Placement.AutoWidth = bAutoWidth;
    Placement.AutoHeight = true;
    return Placement;
}
} // namespace

UZVToolUISubsystem::UZVToolUISubsystem() = default;

UZVToolUISubsystem::~UZVToolUISubsystem() = default;

void UZVToolUISubsystem::SetInstance(UZVToolUISubsystem* Subsystem)
{
    GToolUIInstance = Subsystem;
}

UZVToolUISubsystem* UZVToolUISubsystem::GetInstance()
{
    return GToolUIInstance;
}

void UZVToolUISubsystem::Deinitialize()
{
    GToolUIInstance = nullptr;
}

// Minimum and maximum are equal here (15 and 15, 1 and 1), which leaves the size limits no room to
// vary.
ZV::PanelPlacement UZVToolUISubsystem::AcceptCancelPlacement()
{
    return MakePlacement(1, {0.5f, 1.0f}, {0.5f, 1.0f}, 25, 15, 15, 1, 1, false);
}

ZV::PanelPlacement UZVToolUISubsystem::ToolPalettePlacement()
{
    return MakePlacement(1, {0.0f, 0.0f}, {0.0f, 0.0f}, 100, 0, ZV::PanelPlacement::Unlimited, 0,
                         ZV::PanelPlacement::Unlimited, true);
}

// The width is pinned by equal limits of 15, while the height may range from 15 to 50.
ZV::PanelPlacement UZVToolUISubsystem::ToolSettingsPlacement()
{
    return MakePlacement(1, {1.0f, 0.0f}, {1.0f, 0.0f}, 100, 15, 15, 15, 50, false);
}

ZV::PanelPlacement UZVToolUISubsystem::SceneBrowserPlacement()
{
    return MakePlacement(1, {1.0f, 1.0f}, {1.0f, 1.0f}, 0, 15, 15, 8, 14, false);
}

// Uses mode 0 where the other placements use mode 1, and sets no upper size limit. The shortcut
// table and the history browser share it.
ZV::PanelPlacement UZVToolUISubsystem::FreePanelPlacement()
{
    return MakePlacement(0, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, 0, ZV::PanelPlacement::Unlimited, 0,
                         ZV::PanelPlacement::Unlimited, true);
}

// Call this once: another call would replace the list and every panel and add a second pair of
// event subscriptions.
void UZVToolUISubsystem::InitializePanels()
{
    // The list has to exist before the first FindOrAdd below, which dereferences it without a
    // check.
    RootWidgets = std::make_shared<ZV::RootWidgetList>();

    // The palette is not added to the list here; RebuildToolPalette does that once the tool set is
    // known.
    ToolPalette = NewObject<UZVToolPalette>(this);
    ToolPalette->Panel = std::make_shared<ZV::ControlPanel>(std::string());

    AcceptCancelPanel = NewObject<UZVAcceptCancelPanel>(this);
    AcceptCancelPanel->Toolbar = std::make_shared<ZV::Toolbar>("AcceptToolbar");
    AcceptCancelPanel->Toolbar->SetVisible(false);
    RootWidgets->FindOrAdd(AcceptCancelPanel->Toolbar, AcceptCancelPlacement());

    // The settings panel is not added here either. It receives the whole list on each Tick through
    // its Update.
    ToolSettingsPanel = NewObject<UZVToolSettingsPanel>(this);
    ToolSettingsPanel->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    ToolSettingsPanel->bPanelsDirty = 0;

    SceneBrowser = NewObject<UZVSceneBrowser>(this);
    SceneBrowser->Initialize();
    RootWidgets->FindOrAdd(SceneBrowser->Panel, SceneBrowserPlacement());

    ShortcutsViewer = NewObject<UZVShortcutsViewer>(this);
    ShortcutsViewer->Table = std::make_shared<ZV::HotkeyTable>("Shortcuts");
    ShortcutsViewer->Table->Flags |= ZV::Widget::Collapsible;
    ShortcutsViewer->Rebuild();
    // Hidden but already listed, so ToggleShortcutsViewer only has to flip the visibility. The
    // history browser below works the same way.
    ShortcutsViewer->Table->SetVisible(false);
    RootWidgets->FindOrAdd(ShortcutsViewer->Table, FreePanelPlacement());

    HistoryBrowser = NewObject<UZVHistoryBrowser>(this);
    HistoryBrowser->Initialize();
    HistoryBrowser->Panel->SetVisible(false);
    RootWidgets->FindOrAdd(HistoryBrowser->Panel, FreePanelPlacement());

    // Subscribing comes last, so an event can never meet half-built panels.
    SubscribeToToolEvents();
}

void UZVToolUISubsystem::SubscribeToToolEvents()
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    // There is no retry: if the tools subsystem does not exist yet, no tool event will reach this
    // object. It must therefore be created before the panels are initialized.
    if (!Tools)
    {
        return;
    }
    // The callbacks hold this object weakly, so an event that fires after its destruction does
    // nothing.
    TWeakObjectPtr<UZVToolUISubsystem> WeakThis(this);
    ToolStartedHandle = Tools->OnToolStarted.AddLambda([WeakThis](UZVToolManager* Manager, UInteractiveTool* Tool) {
        if (UZVToolUISubsystem* UI = WeakThis.Get())
            UI->OnToolStarted(Manager, Tool);
    });
    ToolEndedHandle = Tools->OnToolEnded.AddLambda([WeakThis](UZVToolManager* Manager, UInteractiveTool* Tool) {
        if (UZVToolUISubsystem* UI = WeakThis.Get())
            UI->OnToolEnded(Manager, Tool);
    });
}

void UZVToolUISubsystem::InitializeWidgetView(UWorld* World)
{
    ImGuiView = NewObject<UImGuiWidgetView>(this);
    InstallImGuiHooks(ImGuiView.Get(), World);
}

// Asks the default object of each subclass of the tool UI base which tool class it serves, and
// records the pair for CreateToolUI. Running it again overwrites entries instead of duplicating
// them; if two UI classes name the same tool, the one listed later wins.
void UZVToolUISubsystem::RegisterToolUIClasses()
{
    UClass* BaseClass = UZVInteractiveToolUI::StaticClass();
    BaseClass->GetDefaultObject();
    std::vector<UClass*> Classes;
    GetAllClasses(Classes);
    for (UClass* Class : Classes)
    {
        if (Class == BaseClass || !Class->IsChildOf(BaseClass))
        {
            continue;
        }
        const auto* PanelDefaults = Cast<UZVInteractiveToolUI>(Class->GetDefaultObject());
        // A UI class that names no tool class is left out, so null never becomes a key.
        if (UClass* ToolClass = PanelDefaults ? PanelDefaults->GetToolClass() : nullptr)
        {
            ToolUIClasses[ToolClass] = Class;
        }
    }
}

// Looks for exactly this tool class and does not try its parent classes, so a derived tool needs
// its own entry. Returns null when there is none; the caller chooses the Outer of the new object.
UZVInteractiveToolUI* UZVToolUISubsystem::CreateToolUI(UClass* ToolClass, UObject* Outer)
{
    const auto Found = ToolUIClasses.find(ToolClass);
    if (!ToolClass || Found == ToolUIClasses.end() || !Found->second ||
        !Found->second->IsChildOf(UZVInteractiveToolUI::StaticClass()))
    {
        return nullptr;
    }
    return NewObject<UZVInteractiveToolUI>(Outer, Found->second);
}

void UZVToolUISubsystem::AddPanel(UObject* Owner, std::shared_ptr<ZV::Widget> Widget,
                                  const ZV::PanelPlacement& Placement)
{
    // An owner may add several widgets but is listed once, hence the search before the push.
    const bool bOwnerListed = std::any_of(ExternalTopLevelPanels.begin(), ExternalTopLevelPanels.end(),
                                          [Owner](const TObjectPtr<UObject>& Listed) { return Listed.Get() == Owner; });
    if (Owner && !bOwnerListed)
    {
        ExternalTopLevelPanels.push_back(Owner);
    }
    // Independent of the owner check: an owner is recorded even when its widget is null or the
    // root list does not exist yet, but in those cases nothing is placed.
    if (Widget && RootWidgets)
    {
        RootWidgets->FindOrAdd(std::move(Widget), Placement);
    }
}

void UZVToolUISubsystem::RegisterAppMenu(UZVMenu* Menu)
{
    RegisteredAppMenus.push_back(Menu);
}

void UZVToolUISubsystem::RebuildShortcutsViewer()
{
    if (ShortcutsViewer)
    {
        ShortcutsViewer->Rebuild();
    }
}

void UZVToolUISubsystem::RebuildToolPalette()
{
    if (!ToolPalette)
    {
        return;
    }
    // The old panel leaves the list before the update, and the pointer is read again afterwards.
    // If UpdateToolSet swaps the panel for another, no stale entry stays behind.
    if (RootWidgets && ToolPalette->Panel)
    {
        RootWidgets->Remove(ToolPalette->Panel);
    }
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    // Without a tools subsystem the palette is still updated, with a null manager.
    ToolPalette->UpdateToolSet(Tools ? Tools->GetToolManager() : nullptr);
    if (RootWidgets && ToolPalette->Panel)
    {
        RootWidgets->FindOrAdd(ToolPalette->Panel, ToolPalettePlacement());
    }
}

void UZVToolUISubsystem::Tick()
{
    if (AcceptCancelPanel)
    {
        AcceptCancelPanel->Update();
    }
    // Update takes the list by reference, so both the panel and the list must exist.
    if (ToolSettingsPanel && RootWidgets)
    {
        ToolSettingsPanel->Update(*RootWidgets);
    }
}

bool UZVToolUISubsystem::IsShortcutsViewerVisible() const
{
    return ShortcutsViewer && ShortcutsViewer->Table && ShortcutsViewer->Table->IsVisible();
}

void UZVToolUISubsystem::ToggleShortcutsViewer()
{
    if (ShortcutsViewer && ShortcutsViewer->Table)
    {
        ShortcutsViewer->Table->SetVisible(!ShortcutsViewer->Table->IsVisible());
    }
}

bool UZVToolUISubsystem::IsHistoryBrowserVisible() const
{
    return HistoryBrowser && HistoryBrowser->Panel && HistoryBrowser->Panel->IsVisible();
}

void UZVToolUISubsystem::ToggleHistoryBrowser()
{
    if (HistoryBrowser && HistoryBrowser->Panel)
    {
        HistoryBrowser->Panel->SetVisible(!HistoryBrowser->Panel->IsVisible());
    }
}

// The settings panel hears of the tool first; the shortcut table is then rebuilt even if there is
// no settings panel.
void UZVToolUISubsystem::OnToolStarted(UInteractiveToolManager* Manager, UInteractiveTool* Tool)
{
    (void)Manager;
    if (ToolSettingsPanel)
    {
        ToolSettingsPanel->OnToolStarted(Tool);
    }
    RebuildShortcutsViewer();
}

// Mirrors OnToolStarted, so that the shortcut table is refreshed once more after the tool is gone.
void UZVToolUISubsystem::OnToolEnded(UInteractiveToolManager* Manager, UInteractiveTool* Tool)
{
    (void)Manager;
    if (ToolSettingsPanel)
    {
        ToolSettingsPanel->OnToolEnded(Tool);
    }
    RebuildShortcutsViewer();
}
