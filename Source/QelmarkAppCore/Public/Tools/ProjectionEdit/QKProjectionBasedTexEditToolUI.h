#pragma once

// The settings panel of the "AI Project Edit" tool, found through its tool class: the capture
// resolution and "Capture", the prompt with "Generate" and "Remove Background" (their labels animate
// while the model works), "Reset", the brush, the HUD preview with "Recall Camera", the editing
// model, the "Reset to Defaults" menu and the diffusion weights download dialog. The panel keeps no
// state: closures that reach the tool hold it weakly and answer false (or the first source) and do
// nothing once it is gone.

#include "Tools/Common/QKModelToolUI.h"

class UQKProjectionBasedTexEditToolUI : public UQKModelToolUI
{
    OBJECT_BODY(UQKProjectionBasedTexEditToolUI, UQKModelToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
