#pragma once

// The "Weld" tool's panel: "Fix T-Junctions", "Conservative" and "TolScale", each re-previewing the
// weld, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKWeldEdgesToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKWeldEdgesToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
