/*
 * Builds the options panel of the repair tool. The widgets are bound directly to the tool's
 * settings object, so an edit changes the field itself, and the watchers set up by the tool notice
 * it and mark the result stale. No repair is started from here.
 */
#include "Tools/AutoRepair/ZVMeshAutoRepairToolUI.h"

#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVMeshAutoRepairToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

void UZVMeshAutoRepairToolUI::Initialize(UZVMeshAutoRepairTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    // Settings is null when the tool was set up without a target; the panel then stays without
    // widgets.
    if (!Tool || !Panel || !Tool->Settings)
        return;
    // The widgets keep raw pointers to this object, so it must outlive them.
    UZVMeshAutoRepairToolSettings* Settings = Tool->Settings.Get();
    Panel->AddSection("AutoRepair Options");
    // The tolerance range starts above zero, while the minimum edge length below may be 0.
    Panel->AddWidget(TextEntryDouble("Tolerance", &Settings->RepairTolerance, {0.000001, 100.0}, {}).Get());
    Panel->AddWidget(TextEntryDouble("Min Edge Len", &Settings->MinEdgeLength, {0.0, 1000.0}, {}).Get());
    Panel->AddWidget(SliderInt32("Erosion Iters", &Settings->ErosionIterations, {0, 10}, {0, 100}, {}).Get());
    // The remove mode is a 32-bit enumeration, so it is bound by value rather than by its byte.
    Panel->AddWidget(EnumDropDown(
                         "Remove Interior", [Settings]() { return int(Settings->RemoveMode); },
                         [Settings](int Value) { Settings->RemoveMode = EMeshAutoRepairRemoveMode(Value); },
                         {{0, "None"}, {1, "Interior"}, {2, "Occluded"}}, {})
                         .Get());
    Panel->AddWidget(Checkbox("Self-Union", &Settings->bApplySelfUnion, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
