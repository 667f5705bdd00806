// The "Weld" panel's widgets.

#include "Tools/MeshOps/QKWeldEdgesToolUI.h"

#include "Tools/MeshOps/QKWeldEdgesTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Binds the weld tool's settings to two checkboxes and a slider that write to the settings object
// directly; the tool's own watches pick up the changes and refresh the previews.
BEGIN_OBJECT_CLASS(UQKWeldEdgesToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKWeldEdgesToolUI::GetToolClass() const { return UQKWeldEdgesTool::StaticClass(); }

void UQKWeldEdgesToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Weld = Cast<UQKWeldEdgesTool>(Tool);
    if (!Weld || !Panel || !Weld->Settings)
        return;
    SetControlPanel(Panel);
    UQKWeldEdgesToolSettings* Settings = Weld->Settings.Get();
    Panel->AddWidget(ZV::WidgetFactory::Checkbox("Fix T-Junctions", &Settings->bResolveTJunctions, {}).Get());
    Panel->AddWidget(ZV::WidgetFactory::Checkbox("Conservative", &Settings->bOnlyUnique, {}).Get());
    // The slider starts at 1, where the tool uses its unscaled tolerance. Each further step
    // doubles it, so the upper end is very coarse.
    Panel->AddWidget(ZV::WidgetFactory::SliderInt32("TolScale", &Settings->ToleranceScale, {1, 25}, {1, 25}, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Weld);
}
