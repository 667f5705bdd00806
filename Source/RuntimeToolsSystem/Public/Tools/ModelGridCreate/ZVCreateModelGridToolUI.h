#pragma once

// The settings panel of the scene's create-grid tool: the initial shape with its cell counts and
// origin, and the cell size, uniform or per axis. Widgets write the settings; the tool notices.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class URuntimeCreateModelGridTool;

class UZVCreateModelGridToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVCreateModelGridToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to the tool's Settings. A null tool builds nothing. */
    virtual void Initialize(URuntimeCreateModelGridTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
