// The "Split" panel's widgets.

#include "Tools/MeshOps/QKSplitMeshesToolUI.h"

#include "Tools/MeshOps/QKSplitMeshesTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills the split tool's panel with widgets that read and write its settings object directly. Both
// drop-downs go through a helper that converts between an enumeration and the integer the widget
// works with. If the tool is of another class or has no settings yet, the panel stays empty.
BEGIN_OBJECT_CLASS(UQKSplitMeshesToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKSplitMeshesToolUI::GetToolClass() const { return UQKSplitMeshesTool::StaticClass(); }

namespace
{
/** A drop-down over a 32-bit enumeration, read and written as its integer value. */
template <class E>
std::shared_ptr<ZV::Widget> IntEnumDropDown(const char* Label, E* Value, const ZV::WidgetFactory::EnumItems& Items)
{
    // Both callbacks hold the raw pointer, so the settings object must outlive the widget.
    return ZV::WidgetFactory::EnumDropDown(
               Label, [Value]() { return int(*Value); }, [Value](int NewValue) { *Value = E(NewValue); }, Items, {})
        .Get();
}
} // namespace

void UQKSplitMeshesToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Split = Cast<UQKSplitMeshesTool>(Tool);
    if (!Split || !Panel || !Split->Settings)
        return;
    SetControlPanel(Panel);
    UQKSplitMeshesToolSettings* Settings = Split->Settings.Get();
    // The numbers are cast straight to the enumeration, so they must match its values; reordering
    // the enumerators would silently change what each label selects.
    Panel->AddWidget(IntEnumDropDown("Split By", &Settings->SplitMode, {{0, "Connected"}, {1, "Group"}}));
    Panel->AddWidget(IntEnumDropDown("New Pivots", &Settings->PivotMode, {{0, "From Source"}, {1, "Part Center"}, {2, "Part Base"}}));
    Panel->AddWidget(ZV::WidgetFactory::Checkbox("Delete Inputs", &Settings->bDeleteExisting, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Split);
}
