#pragma once

// The settings panel of the mesh selection tool: the brush mode, size and filters bound to the
// tool's settings, and the selection and mesh edit buttons, ending with "Reset to Defaults".

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKMeshSelectionToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKMeshSelectionToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds nothing unless Tool is a UQKMeshSelectionTool. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
