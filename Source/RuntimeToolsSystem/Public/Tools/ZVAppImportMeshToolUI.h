#pragma once

// UZVAppImportMeshToolUI: the import tool's settings panel (transform, per-format options and
// visualisation). It is found through its tool class and built by its class default object. Every
// widget writes its property directly; the tool's property watchers pick the change up. The
// per-format widgets show only for the format of the file loaded when the tool started.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UZVAppImportMeshToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVAppImportMeshToolUI, UZVInteractiveToolUI)

    /** UZVAppImportMeshTool's class. */
    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
