#pragma once

// The settings panel of the "Live Stamp" tool, found through its tool class: the stamp picker over
// the tool's library, the patch radius and rotation, "Apply Stamp", the centre-point toggle and the
// "Reset to Defaults" menu. Closures that call the tool hold it weakly and do nothing once it is gone.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKLiveStampToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKLiveStampToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
