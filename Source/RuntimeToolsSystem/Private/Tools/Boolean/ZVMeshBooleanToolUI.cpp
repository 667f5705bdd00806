// The "Boolean" panel's widgets.

#include "Tools/Boolean/ZVMeshBooleanToolUI.h"

#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVMeshBooleanToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

void UZVMeshBooleanToolUI::Initialize(UZVMeshBooleanTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // The panel is stored before the checks, so a missing tool or property set leaves it
    // registered but without widgets.
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->CSGProperties || !Tool->RuntimeProperties)
        return;
    UCSGMeshesToolProperties* CSG = Tool->CSGProperties.Get();
    Panel->AddSection("Boolean");
    // The operation lives in RuntimeProperties, while the checkboxes below edit the CSG set.
    // Widgets receive the addresses of the fields, so both sets must outlive them. The number
    // beside each label is the value for OperationType: "Union" stands for 3.
    Panel->AddWidget(EnumDropDown("Operation", &Tool->RuntimeProperties->OperationType,
                                  {{0, "A-B"}, {1, "B-A"}, {2, "Intersect"}, {3, "Union"}}, {})
                         .Get());
    Panel->AddWidget(Checkbox("Fix Holes", &CSG->bTryFixHoles, {}).Get());
    Panel->AddWidget(Checkbox("Collapse Edges", &CSG->bTryCollapseEdges, {}).Get());
    Panel->AddSection("Display");
    Panel->AddWidget(Checkbox("Show Boundaries", &CSG->bShowNewBoundaries, {}).Get());
    Panel->AddWidget(Checkbox("Show Subtracted", &CSG->bShowSubtractedMesh, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
