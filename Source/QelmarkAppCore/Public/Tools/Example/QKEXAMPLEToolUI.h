#pragma once

// The example tool's panel: a "Toggle" checkbox and a "Parameter" slider bound to its settings,
// and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKEXAMPLEToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKEXAMPLEToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
