#pragma once

// The settings panel of the "Fill Holes" tool: the fill type and clean-up options, the smooth-fill
// options (shown only for the smooth fill), the select-all and clear actions of the hole selection,
// the fill statistics, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVHoleFillTool;

class UZVHoleFillToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVHoleFillToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's option sets and statistics. A null tool builds nothing. */
    virtual void Initialize(UZVHoleFillTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
