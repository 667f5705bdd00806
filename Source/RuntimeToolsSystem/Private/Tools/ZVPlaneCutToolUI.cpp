/*
 * Fills a control panel with the plane cut tool's widgets. Checkboxes are bound to the addresses
 * of the tool's settings and the gap slider goes through a getter and a setter, so an edit lands
 * directly in the property set the tool watches. Flip Plane instead leaves a pending action on the
 * tool.
 */
#include "Tools/ZVPlaneCutToolUI.h"

#include "Tools/ZVPlaneCutTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVPlaneCutToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

void UZVPlaneCutToolUI::Initialize(UZVPlaneCutTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    // SetControlPanel has already run by now, even for a null Panel; the return only skips adding
    // widgets.
    if (!Tool || !Panel || !Tool->BasicProperties)
        return;
    // The lambdas below capture this raw pointer, so the property set has to outlive the widgets.
    UPlaneCutToolProperties* Settings = Tool->BasicProperties.Get();
    Panel->HasAdvancedOptions = true;
    const auto Advanced = ZV::MakeAdvancedOptionsPredicate(Panel);
    // Reads the setting at each call rather than once here, so toggling Both Sides affects the
    // dependent widgets without rebuilding the panel.
    const auto BothSides = [Settings]() { return Settings->bKeepBothHalves; };

    Panel->AddWidget(Checkbox("Fill Holes", &Settings->bFillCutHole, {}).Get());
    // Open areas are filled on their own too, so the option stands without "Fill Holes".
    Panel->AddWidget(Checkbox("Fill Open Areas", &Settings->bFillSpans, {})
                         .SetTooltip("Try to fill non-closed areas of the Cut plane")
                         .Get());
    Panel->AddWidget(Checkbox("Simplify Cut", &Settings->bSimplifyAlongCut, Advanced)
                         .SetAdvanced(true)
                         .SetTooltip("Reduce the number of extra triangles added by the Cut")
                         .Get());

    Panel->AddSection("Output");
    Panel->AddWidget(Checkbox("Both Sides", &Settings->bKeepBothHalves, {})
                         .SetTooltip("Keep both sides of the cut, with an optional Gap")
                         .Get());
    // The setting is a float and the slider works in doubles, so a value of 0.1 reads back as
    // about 0.10000000149.
    Panel->AddWidget(SliderDouble(
                         "Gap Width", [Settings]() { return double(Settings->SpacingBetweenHalves); },
                         [Settings](double Value) { Settings->SpacingBetweenHalves = float(Value); }, {0.0, 100.0},
                         {0.0, 9999.0}, BothSides)
                         .SetAdvanced(true)
                         .Get());
    // Needs both conditions: with advanced options shown but Both Sides off, the predicate is
    // false.
    Panel->AddWidget(Checkbox("New Objects", &Settings->bExportSeparatedPiecesAsNewMeshAssets,
                              ZV::MakeAdvancedOptionsPredicate(Panel, BothSides))
                         .SetAdvanced(true)
                         .SetTooltip("Create a new Mesh for the other side of the Cut")
                         .Get());

    Panel->AddSection("Visualization");
    Panel->AddWidget(Checkbox("Show Preview", &Settings->bShowPreview, Advanced)
                         .SetAdvanced(true)
                         .SetTooltip("Disable the live preview of the Cut (useful for huge meshes)")
                         .Get());

    Panel->AddSection("Operations");
    // The click only stores the action and flips nothing itself; Tool is captured raw, so it must
    // outlive the button.
    Panel->AddWidget(Button("Flip Plane", [Tool]() { Tool->PendingAction = EPlaneCutToolActions::FlipPlane; }, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
