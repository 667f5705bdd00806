#pragma once

// The texture utility panel: the current size, the operation and its options (only those of the
// chosen operation show), Apply, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKTextureUtilityToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKTextureUtilityToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
