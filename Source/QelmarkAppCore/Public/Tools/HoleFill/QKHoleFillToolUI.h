#pragma once

// The settings panel of the "Fill Holes" tool, found through its tool class: the fill type and
// clean-up options, the smooth-fill options (shown only for the smooth fill), the select-all and
// clear actions of the hole selection, the fill statistics, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKHoleFillToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKHoleFillToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; for a tool of another class it only lets go of any panel it held. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
