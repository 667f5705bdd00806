#pragma once

// The settings panel of the "Plane Cut" tool: fill and output options, the advanced options
// behind the panel's toggle, the "Flip Plane" button, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVPlaneCutTool;

class UZVPlaneCutToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVPlaneCutToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's BasicProperties (read once, here). A null tool
        builds nothing. */
    virtual void Initialize(UZVPlaneCutTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
