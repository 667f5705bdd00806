/*
 * Supplies the base behaviour of a tool's interface object: no tool class, no extra panels, and a
 * control panel that is kept only when passed to SetControlPanel.
 */
#include "FrameworkUI/ZVInteractiveToolUI.h"

#include "InteractiveTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"

BEGIN_OBJECT_CLASS(UZVInteractiveToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

UZVInteractiveToolUI::UZVInteractiveToolUI() = default;

UZVInteractiveToolUI::~UZVInteractiveToolUI() = default;

UClass* UZVInteractiveToolUI::GetToolClass() const
{
    return nullptr;
}

void UZVInteractiveToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    (void)Tool;
    // Releases just this by-value copy; the caller's own pointer still holds the panel.
    Panel.reset();
}

void UZVInteractiveToolUI::AddExtraPanels(const FAddPanelFunction& AddPanel)
{
    (void)AddPanel;
}

void UZVInteractiveToolUI::SetControlPanel(std::shared_ptr<ZV::ControlPanel> Panel)
{
    ControlPanel = std::move(Panel);
}
