#pragma once

// The "Auto UV" tool's panel: "Unset Only" (shown only for an object that had triangles without
// UVs), the island generation and merging settings, each recomputing the layout, the display mode,
// overlays and checker density, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKAutoUVToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKAutoUVToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
