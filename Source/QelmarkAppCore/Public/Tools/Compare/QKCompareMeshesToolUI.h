#pragma once

// The settings panel of the "Compare" tool: the view preset, the names of the two compared objects,
// how each is shown, the two difference toggles, and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKCompareMeshesToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKCompareMeshesToolUI, UZVInteractiveToolUI)

public:
    UClass* GetToolClass() const override;
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
