#pragma once

// The "Label" panel: the multi-line text (committed with Ctrl+Enter or when the field is left), the
// font size, rotation and offset sliders, the extrude mode, and the "Reset to Defaults" menu, which
// keeps the text.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKMeshLabelToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKMeshLabelToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
