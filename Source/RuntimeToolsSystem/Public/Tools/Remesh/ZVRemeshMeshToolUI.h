#pragma once

// The settings panel of the "Remesh" tool: the target (a triangle count or a percentage of the
// input's, kept in step), smoothing, boundary and group constraints, and the advanced pass and edit
// options behind the panel's toggle, with the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVRemeshMeshTool;

class UZVRemeshMeshToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVRemeshMeshToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's BasicProperties and remesh-target members (the
        triangle-count bound is taken from the input now). A null tool builds nothing. */
    virtual void Initialize(UZVRemeshMeshTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
