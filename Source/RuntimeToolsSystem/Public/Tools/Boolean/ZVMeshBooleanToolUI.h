#pragma once

// The settings panel of the "Boolean" tool: the operation, hole fixing and what the preview draws,
// with the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVMeshBooleanTool;

class UZVMeshBooleanToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVMeshBooleanToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's CSGProperties and RuntimeProperties (read once,
        here). A null tool builds nothing. */
    virtual void Initialize(UZVMeshBooleanTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
