#pragma once

// UZVInteractiveToolUI: the base of every tool settings panel. While a tool runs, an object of a
// subclass fills the settings panel's ZV::ControlPanel with the widgets of the tool's settings and
// may hand further floating panels to the host.
//
// Registered panels return their tool's class from GetToolClass; the tool-UI subsystem finds them
// by the running tool's exact class and calls InitializeUI. A registered panel's InitializeUI
// returns at once, leaving the panel untouched, unless Tool is an instance of its tool class;
// otherwise it calls SetControlPanel(Panel) first and then adds its widgets. Typed panels keep a
// null tool class and are created by the settings panel from its own table.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ZorvaneUI/PanelPlacement.h"

#include <functional>
#include <memory>

class UInteractiveTool;

namespace ZV
{
class ControlPanel;
class Widget;
} // namespace ZV

class UZVInteractiveToolUI : public UObject
{
    OBJECT_BODY(UZVInteractiveToolUI, UObject)

    /** The host's callable that takes one extra top-level widget and its placement. */
    using FAddPanelFunction = std::function<void(std::shared_ptr<ZV::Widget>, const ZV::PanelPlacement&)>;

    UZVInteractiveToolUI();
    ~UZVInteractiveToolUI() override;

    /** The class of the tool this panel serves; null (the base) keeps the class out of the registry. */
    virtual UClass* GetToolClass() const;
    /** Builds Tool's widgets into Panel. The base builds nothing. */
    virtual void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
    /** Calls AddPanel once per extra top-level widget this panel owns. The base has none. */
    virtual void AddExtraPanels(const FAddPanelFunction& AddPanel);

    /** Holds Panel from now on, releasing the panel held before. */
    void SetControlPanel(std::shared_ptr<ZV::ControlPanel> Panel);
    const std::shared_ptr<ZV::ControlPanel>& GetControlPanel() const { return ControlPanel; }

protected:
    /** The panel this object fills; shared with the settings panel, never created here. */
    std::shared_ptr<ZV::ControlPanel> ControlPanel;
};
