#pragma once

// UZVToolSettingsPanel: the "Tool Settings" window at the top-right. When a tool starts it finds
// the tool's settings-panel class (registered with the tool-UI subsystem, or from a fixed table of
// typed panels), lets an object of it fill Panel and collects the extra top-level widgets it hands
// over; when the tool ends everything is taken down at the next Update.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/PanelPlacement.h"

#include <memory>
#include <vector>

class UInteractiveTool;
class UZVInteractiveToolUI;

namespace ZV
{
class ControlPanel;
class RootWidgetList;
class Widget;
} // namespace ZV

class UZVToolSettingsPanel : public UObject
{
    OBJECT_BODY(UZVToolSettingsPanel, UObject)

    /** A top-level widget handed over by the active tool's settings panel, with where it sits. */
    struct FExtraPanel
    {
        std::shared_ptr<ZV::Widget> Widget;
        ZV::PanelPlacement Placement;
    };

    UZVToolSettingsPanel();
    ~UZVToolSettingsPanel() override;

    /** Empties Panel and fills it through Tool's settings-panel object, if Tool has one: the
        registered class for Tool's exact class first, then the typed-panel table by is-a (a table
        match replaces the registered object). Collects the object's extra panels. */
    virtual void OnToolStarted(UInteractiveTool* Tool);
    /** Empties Panel, drops the settings-panel object and queues the extra panels for removal. */
    virtual void OnToolEnded(UInteractiveTool* Tool);
    /** Once per frame (after the first tool start or end): takes the ended tool's extra panels and
        Panel out of Root, then, while a settings-panel object is active, adds Panel and the extra
        panels again at the end of Root. */
    virtual void Update(ZV::RootWidgetList& Root);

    /** "Tool Settings"; made by the tool-UI subsystem and kept, only its contents change. */
    std::shared_ptr<ZV::ControlPanel> Panel;
    /** Set by every tool start that found a settings panel and by every tool end. */
    uint8 bPanelsDirty = 0;
    TWeakObjectPtr<UInteractiveTool> ActiveTool;
    TObjectPtr<UZVInteractiveToolUI> ActiveToolUI;
    std::vector<FExtraPanel> ExtraPanels;
    /** The extra panels of the ended tool, waiting for the next Update. */
    std::vector<FExtraPanel> PanelsToRemove;

private:
    void ResetPanel();
    /** The typed settings panel for Tool from the fixed table, or null when no row matches. */
    UZVInteractiveToolUI* CreateTypedToolUI(UInteractiveTool* Tool);
    /** The settings panel registered for exactly Tool's class, initialised, or null. */
    UZVInteractiveToolUI* CreateRegisteredToolUI(UInteractiveTool* Tool);
};
