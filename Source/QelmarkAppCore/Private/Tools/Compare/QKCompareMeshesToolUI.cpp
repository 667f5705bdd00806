// The widgets write the tool's settings; the tool's watchers apply them (and turn a hand-made
// change into the "(None)" preset) at its next tick.

#include "Tools/Compare/QKCompareMeshesToolUI.h"

#include "Tools/Compare/QKCompareMeshesTool.h"

#include "MeshScene/DynamicMeshSO.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills a control panel with the widgets for comparing two meshes: a preset list, then one section
// per mesh with its name and display mode, the first also holding the added and removed toggles.
// The widgets are given pointers straight into the tool's settings and target fields, so those
// must stay alive while the panel uses them. GetToolClass names the same class that InitializeUI
// casts to.
BEGIN_OBJECT_CLASS(UQKCompareMeshesToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKCompareMeshesToolUI::GetToolClass() const
{
    return UQKCompareMeshesTool::StaticClass();
}

void UQKCompareMeshesToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    using namespace ZV::WidgetFactory;
    auto* CompareTool = Cast<UQKCompareMeshesTool>(Tool);
    if (!CompareTool || !CompareTool->Settings || !Panel)
    {
        // Panel is a by-value copy, so this drops only the function's own reference; the caller's
        // panel stays as it was, without widgets.
        Panel.reset();
        return;
    }
    SetControlPanel(Panel);
    UQKCompareMeshesToolSettings* Settings = CompareTool->Settings.Get();
    const EnumItems DisplayItems = {{0, "Visible", ""}, {1, "Hidden", ""}, {2, "Transparent", ""}};
    // The getter keeps the address of the tool's pointer and reads it at each call, so the text
    // follows a mesh assigned later; a null pointer gives empty text.
    const auto NameOf = [](TObjectPtr<UDynamicMeshSO>* Object) {
        return [Object]() { return *Object ? std::string((*Object)->GetName().GetDisplayText()) : std::string(); };
    };

    Panel->AddWidget(EnumDropDown("Preset", &Settings->Preset,
                                  {{0, "(None)", ""}, {1, "Original", ""}, {2, "Reference", ""}, {3, "Added", ""}, {4, "Removed", ""}, {5, "Deltas", ""}},
                                  {})
                         .Get());
    Panel->AddSection("Source Mesh");
    Panel->AddWidget(TextView("Mesh:", NameOf(&CompareTool->CompareTarget), false).Get());
    Panel->AddWidget(EnumDropDown("Display", &Settings->ShowA, DisplayItems, {}).Get());
    Panel->AddRow(ToggleButton("Added", &Settings->bShowAdded, {}).SetTooltip("Show Added volume").SetAdvanced(true).Get(),
                  ToggleButton("Removed", &Settings->bShowRemoved, {}).SetTooltip("Show Removed volume").SetAdvanced(true).Get(), nullptr);
    Panel->AddSection("Reference Mesh");
    Panel->AddWidget(TextView("Mesh:", NameOf(&CompareTool->CompareReference), false).Get());
    Panel->AddWidget(EnumDropDown("Display", &Settings->ShowB, DisplayItems, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, CompareTool);
}
