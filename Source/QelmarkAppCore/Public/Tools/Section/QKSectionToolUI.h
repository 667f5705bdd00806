#pragma once

// The settings panel of the "Section" tool: decimals of the labels, hole display, gizmo display,
// and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKSectionToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKSectionToolUI, UZVInteractiveToolUI)

public:
    UClass* GetToolClass() const override;
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
