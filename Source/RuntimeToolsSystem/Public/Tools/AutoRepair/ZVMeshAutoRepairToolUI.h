#pragma once

// The settings panel of the "AutoRepair" tool: the five repair settings in one section, and the
// "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVMeshAutoRepairTool;

class UZVMeshAutoRepairToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVMeshAutoRepairToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's Settings. A tool without settings (no target) builds nothing. */
    virtual void Initialize(UZVMeshAutoRepairTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
