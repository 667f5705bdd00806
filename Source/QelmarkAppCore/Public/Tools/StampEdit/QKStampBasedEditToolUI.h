#pragma once

// The settings panel of the "AI Stamp Edit" tool, found through its tool class: stamp radius and
// rotation with "Capture", the prompt with "Generate" (enabled once a capture exists and while no
// edit runs; its label animates while the model works), the blend and "Apply Stamp" / "Reset",
// the "Reset to Defaults" menu and the diffusion weights download dialog. Closures that call the
// tool hold it weakly and do nothing, or answer false, once it is gone.

#include "Tools/Common/QKModelToolUI.h"

class UQKStampBasedEditToolUI : public UQKModelToolUI
{
    OBJECT_BODY(UQKStampBasedEditToolUI, UQKModelToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
