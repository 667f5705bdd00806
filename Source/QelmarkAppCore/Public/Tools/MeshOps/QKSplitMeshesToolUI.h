#pragma once

// The "Split" tool's panel: "Split By", "New Pivots" and "Delete Inputs", and the "Reset to Defaults"
// menu. The tool re-previews when "Split By" changes; the other two are read on accept.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKSplitMeshesToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKSplitMeshesToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
