#pragma once

// The "Combine" tool's panel: the "Delete Inputs" checkbox and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKCombineMeshesToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKCombineMeshesToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
