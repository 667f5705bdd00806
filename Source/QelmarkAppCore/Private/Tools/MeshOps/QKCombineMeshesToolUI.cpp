// The "Combine" panel's widget.

#include "Tools/MeshOps/QKCombineMeshesToolUI.h"

#include "Tools/MeshOps/QKCombineMeshesTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Ties a panel checkbox straight to a field of the combine tool's settings object and adds a reset
// entry for the tool. The widget keeps no copy of the value; with another tool class, or without
// settings, nothing is added to the panel.
BEGIN_OBJECT_CLASS(UQKCombineMeshesToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKCombineMeshesToolUI::GetToolClass() const { return UQKCombineMeshesTool::StaticClass(); }

void UQKCombineMeshesToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Combine = Cast<UQKCombineMeshesTool>(Tool);
    if (!Combine || !Panel || !Combine->Settings)
        return;
    SetControlPanel(Panel);
    Panel->AddWidget(ZV::WidgetFactory::Checkbox("Delete Inputs", &Combine->Settings->bDeleteExisting, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Combine);
}
