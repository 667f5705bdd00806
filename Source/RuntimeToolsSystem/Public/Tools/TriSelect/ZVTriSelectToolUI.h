#pragma once

// The settings panel of the triangle-select tool: selection mode, brush size, back faces and face
// colours, then rows of buttons for the selection edits and the mesh edits.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVTriSelectTool;

class UZVTriSelectToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVTriSelectToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's SelectionProps and BrushProperties (read once, here).
        A null tool builds nothing. */
    virtual void Initialize(UZVTriSelectTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
