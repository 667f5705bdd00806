#pragma once

// The settings panel of the "Add Box" tool: box size, steps, pivot, groups and placement, each
// change rebuilding the preview, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVAddBoxPrimitiveTool;

class UZVAddBoxPrimitiveToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVAddBoxPrimitiveToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's box settings (read once, here). Builds nothing for a
        null tool or shape settings that are not box settings. */
    virtual void Initialize(UZVAddBoxPrimitiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};
