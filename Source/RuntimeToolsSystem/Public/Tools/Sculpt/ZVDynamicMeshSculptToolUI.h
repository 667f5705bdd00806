#pragma once

// The settings panel of the "Sculpt" tool: brush, size, strength, fall-off, depth and smoothing,
// the remeshing switches and density, "Freeze Target", and the "Reset to Defaults" menu. No widget
// calls the tool: it reads its settings while it strokes.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVDynamicMeshSculptTool;

class UZVDynamicMeshSculptToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVDynamicMeshSculptToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's property sets (read once, here). A null tool builds
        nothing. */
    virtual void Initialize(UZVDynamicMeshSculptTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
