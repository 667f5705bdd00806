#pragma once

// The settings panel of the "Make Solid" tool: resolution and winding threshold, shell thickening,
// part filtering and simplification, with the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVMakeSolidTool;

class UZVMakeSolidToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVMakeSolidToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's VoxProperties and SolidifyProperties (read once,
        here). A null tool builds nothing. */
    virtual void Initialize(UZVMakeSolidTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
