// The example tool's panel widgets.

#include "Tools/Example/QKEXAMPLEToolUI.h"

#include "Tools/Example/QKEXAMPLETool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Offers a checkbox and a slider that edit the example tool's settings in place, plus a menu entry
// for resetting them; without a matching tool, a panel and settings it adds nothing.
BEGIN_OBJECT_CLASS(UQKEXAMPLEToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKEXAMPLEToolUI::GetToolClass() const { return UQKEXAMPLETool::StaticClass(); }

void UQKEXAMPLEToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Example = Cast<UQKEXAMPLETool>(Tool);
    // The cast result is tested first because Settings is read through it.
    if (!Example || !Panel || !Example->Settings)
        return;
    SetControlPanel(Panel);
    UQKEXAMPLEToolSettings* Settings = Example->Settings.Get();
    Panel->AddWidget(ZV::WidgetFactory::Checkbox("Toggle", &Settings->bToggle, {}).Get());
    Panel->AddWidget(ZV::WidgetFactory::SliderFloat("Parameter", &Settings->Parameter, {0.0, 1.0}, {0.0, 1.0}, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Example);
}
