#pragma once

// The "Mat Util" panel: the object's current texture size, the operation and material type, the
// fill colour, alpha and resolution of the new texture, and the "Apply" button, with the "Reset to
// Defaults" menu. The texts and the button's state are read on every draw.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKMaterialUtilityToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKMaterialUtilityToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
