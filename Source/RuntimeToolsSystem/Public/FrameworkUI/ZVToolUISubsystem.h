#pragma once

// UZVToolUISubsystem: owns the application's user interface. It keeps the six built-in panels
// (tool palette, accept/cancel bar, tool settings panel, scene and history browsers, shortcuts
// viewer), the root list of top-level widgets drawn every frame, the widget view, the registry of
// tool settings panel classes, the menus and panels other subsystems add, and the lines of the
// Debug menu's "Render Info". The game mode calls the set-up operations in order at start of play
// and Tick from its own tick; everyone else reaches it through GetInstance. Game thread only.

#include "CoreMinimal.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "ZorvaneUI/PanelPlacement.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class UImGuiWidgetView;
class UInteractiveTool;
class UInteractiveToolManager;
class UWorld;
class UZVAcceptCancelPanel;
class UZVHistoryBrowser;
class UZVInteractiveToolUI;
class UZVMenu;
class UZVSceneBrowser;
class UZVShortcutsViewer;
class UZVToolPalette;
class UZVToolSettingsPanel;

namespace ZV
{
class RootWidgetList;
class Widget;
} // namespace ZV

/** Appends lines of its own to the Debug menu's "Render Info" block. */
using FZVStatsOverlayProvider = std::function<void(std::vector<FString>& Lines)>;

class UZVToolUISubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UZVToolUISubsystem, UGameInstanceSubsystem)

    UZVToolUISubsystem();
    ~UZVToolUISubsystem() override;

    // ---- Process-wide instance ---------------------------------------------------------------------
    /** Stores the instance every reader uses; the game mode passes its subsystem, or null. */
    static void SetInstance(UZVToolUISubsystem* Subsystem);
    /** The stored instance, null before SetInstance and after Deinitialize. */
    static UZVToolUISubsystem* GetInstance();

    // ---- Statistics lines --------------------------------------------------------------------------
    /** Registers Provider for the "Render Info" block and returns its id (from 1 up); an empty
        function registers nothing and gives 0. */
    static int32 AddStatsOverlayProvider(FZVStatsOverlayProvider Provider);
    /** Removes every provider registered under Id, keeping the others' order; 0 removes nothing. */
    static void RemoveStatsOverlayProvider(int32 Id);
    /** Draws the "Render Info" lines into the open menu. */
    static void DrawRenderInfo();

    // ---- Set-up, called once by the game mode ------------------------------------------------------
    /** Creates the root widget list and the six panels, and follows the tools framework's tool
        events. The palette and the settings panel are not yet in the root list. */
    void InitializePanels();
    /** Creates the widget view and installs the interface's draw and clipboard hooks for World. */
    void InitializeWidgetView(UWorld* World);
    /** Maps every settings-panel class's tool class to that panel class; a later class replaces an
        earlier one for the same tool class, a null tool class is never mapped. */
    void RegisterToolUIClasses();

    // ---- Other operations --------------------------------------------------------------------------
    /** Adds another subsystem's top-level widget. Owner (if any) is kept alive, listed once; a widget
        already in the root list keeps its first placement. No widget, or no list yet: owner only. */
    void AddPanel(UObject* Owner, std::shared_ptr<ZV::Widget> Widget, const ZV::PanelPlacement& Placement);
    /** Appends Menu to the menus drawn after "View" (duplicates are not checked). */
    void RegisterAppMenu(UZVMenu* Menu);
    /** A new settings panel (outer Outer) of the class registered for exactly ToolClass, or null. */
    UZVInteractiveToolUI* CreateToolUI(UClass* ToolClass, UObject* Outer);

    // ---- Engine subsystem --------------------------------------------------------------------------
    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    void Initialize(FSubsystemCollectionBase& Collection) override { (void)Collection; }
    /** Clears the process-wide instance; the panels stay until the subsystem goes. */
    void Deinitialize() override;

    /** Re-lists the hotkey stack in the shortcuts viewer. */
    virtual void RebuildShortcutsViewer();
    /** Re-reads the registered tools into the palette and puts its new panel in the root list. */
    virtual void RebuildToolPalette();
    /** Per frame, before drawing: accept/cancel bar state and settings-panel placement. */
    virtual void Tick();
    virtual bool IsShortcutsViewerVisible() const;
    virtual void ToggleShortcutsViewer();
    virtual bool IsHistoryBrowserVisible() const;
    virtual void ToggleHistoryBrowser();
    /** The settings panel takes the tool, then the shortcuts viewer is rebuilt (the tool pushed keys). */
    virtual void OnToolStarted(UInteractiveToolManager* Manager, UInteractiveTool* Tool);
    virtual void OnToolEnded(UInteractiveToolManager* Manager, UInteractiveTool* Tool);

    // ---- State (read by the interface frame and the panels) ----------------------------------------
    TObjectPtr<UZVToolPalette> ToolPalette;
    TObjectPtr<UZVAcceptCancelPanel> AcceptCancelPanel;
    TObjectPtr<UZVToolSettingsPanel> ToolSettingsPanel;
    TObjectPtr<UZVSceneBrowser> SceneBrowser;
    TObjectPtr<UZVShortcutsViewer> ShortcutsViewer;
    TObjectPtr<UZVHistoryBrowser> HistoryBrowser;
    TObjectPtr<UImGuiWidgetView> ImGuiView;
    /** Every top-level widget in drawing order; null before InitializePanels. */
    std::shared_ptr<ZV::RootWidgetList> RootWidgets;
    /** Tool class to settings-panel class, by class identity. */
    std::unordered_map<UClass*, UClass*> ToolUIClasses;
    std::vector<TObjectPtr<UZVMenu>> RegisteredAppMenus;
    /** Owners of panels added through AddPanel, kept alive here. */
    std::vector<TObjectPtr<UObject>> ExternalTopLevelPanels;

    /** The placements of the built-in panels. */
    static ZV::PanelPlacement AcceptCancelPlacement();
    static ZV::PanelPlacement ToolPalettePlacement();
    static ZV::PanelPlacement ToolSettingsPlacement();
    static ZV::PanelPlacement SceneBrowserPlacement();
    /** Free windows sized to their content: the shortcuts viewer and the history browser. */
    static ZV::PanelPlacement FreePanelPlacement();

private:
    void SubscribeToToolEvents();

    FDelegateHandle ToolStartedHandle;
    FDelegateHandle ToolEndedHandle;
};
