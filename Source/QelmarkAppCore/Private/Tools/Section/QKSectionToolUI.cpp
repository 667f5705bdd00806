// The widgets write the tool's settings directly; the tool reads them every frame.

#include "Tools/Section/QKSectionToolUI.h"

#include "Tools/Section/QKSectionTool.h"

#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the section tool's control panel by binding widgets to the fields of its settings object.
// The widgets hold raw pointers to those fields, so the settings must outlive them.
BEGIN_OBJECT_CLASS(UQKSectionToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKSectionToolUI::GetToolClass() const
{
    return UQKSectionTool::StaticClass();
}

void UQKSectionToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    using namespace ZV::WidgetFactory;
    auto* SectionTool = Cast<UQKSectionTool>(Tool);
    // Checked before SetControlPanel, so a tool of another class, or one whose Setup has not yet
    // created Settings, gets no panel.
    if (!SectionTool || !SectionTool->Settings || !Panel)
    {
        Panel.reset();
        return;
    }
    SetControlPanel(Panel);
    UQKSectionToolSettings* Settings = SectionTool->Settings.Get();
    // The limits keep the number of decimals between 0 and 5 before the labels' formatting uses
    // it.
    Panel->AddWidget(SliderInt32("Decimals", &Settings->NumDecimals, {0, 5}, {0, 5}, {}).Get());
    Panel->AddWidget(Checkbox("Show Holes", &Settings->bShowHoles, {}).Get());
    Panel->AddWidget(Checkbox("Show Gizmo", &Settings->bShowGizmo, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, SectionTool);
}
