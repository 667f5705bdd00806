// The "Auto UV" panel's widgets, bound straight to the tool's two property sets.

#include "Tools/AutoUV/QKAutoUVToolUI.h"

#include "Tools/AutoUV/QKAutoUVTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills the panel with widgets that edit the tool's settings and visualization options in place.
// Each value widget gets the address of a field in one of the two property sets, so there is no
// copy to write back and no apply step here. InitializeUI first checks that the tool and both sets
// exist, then registers the panel, adds the widgets section by section and ends with the reset
// menu.
BEGIN_OBJECT_CLASS(UQKAutoUVToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKAutoUVToolUI::GetToolClass() const { return UQKAutoUVTool::StaticClass(); }

void UQKAutoUVToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* AutoUV = Cast<UQKAutoUVTool>(Tool);
    // Both property sets are dereferenced below, and Cast gives null for a tool of another class.
    // Returning before SetControlPanel leaves the panel unregistered and empty.
    if (!AutoUV || !Panel || !AutoUV->Settings || !AutoUV->VisualizationOptions)
        return;
    SetControlPanel(Panel);
    namespace WF = ZV::WidgetFactory;
    // The widgets keep raw addresses of fields inside S and V, so both property sets must outlive
    // the use of the panel.
    UQKAutoUVToolSettings& S = *AutoUV->Settings;
    UQKAutoUVTool_VisualizationOptions& V = *AutoUV->VisualizationOptions;
    // The flag is read once, while the panel is being built; a later change of it neither adds nor
    // removes the checkbox.
    if (AutoUV->bMeshHasUnsetUVs)
        Panel->AddWidget(WF::Checkbox("Unset Only", &S.bRegenerateUnsetOnly, {})
                             .SetTooltip("Only regenerate UVs on triangles that currently have no UV assignment; existing UVs are preserved")
                             .Get());

    Panel->AddSection("Island Generation");
    // In the sliders here the first range lies within the second: 10 to 1000 inside 1 to 10000 for
    // this one. Keep that nesting when changing a limit.
    Panel->AddWidget(WF::SliderInt32("Patch Count", &S.TargetPatchCount, {10, 1000}, {1, 10000}, {})
                         .SetTooltip("Approximate number of initial mesh patches used to seed UV island generation")
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Normal Weight", &S.PatchNormalWeight, {0, 5}, {0, 10}, {})
                         .SetTooltip("Weight given to surface normal alignment when growing patches; larger values prefer flatter patches")
                         .Get());
    Panel->AddWidget(WF::SliderInt32("Smooth Steps", &S.SmoothingSteps, {0, 25}, {0, 1000}, {})
                         .SetTooltip("Number of smoothing steps applied during UV flattening")
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Smooth Alpha", &S.SmoothingAlpha, {0, 1}, {0, 1}, {})
                         .SetTooltip("Smoothing parameter; larger values smooth faster per step")
                         .Get());

    Panel->AddSection("Merging");
    Panel->AddWidget(WF::SliderFloat("Distortion", &S.MergingDistortionThreshold, {1, 2}, {1, 3}, {})
                         .SetTooltip("Threshold for stretching and distortion below which island merging is allowed")
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Angle", &S.MergingAngleThreshold, {0, 90}, {0, 180}, {})
                         .SetTooltip("Threshold for the average face normal deviation below which island merging is allowed")
                         .Get());

    Panel->AddSection("Visualization");
    // The numbers 0 and 1 are the values tied to the buttons, so they must stay in step with what
    // the tool expects in VisualizationMode.
    Panel->AddWidget(WF::EnumButtonSet("Mode", &V.VisualizationMode,
                                       {{0, "Shaded", "Show the mesh's original materials"}, {1, "UVs", "Show a UV checkerboard material"}}, {})
                         .Get());
    // Each overlay has its own bool, so they combine freely, whereas Mode holds a single value.
    Panel->AddWidget(WF::ToggleButtonSet("Overlays",
                                         {{"Borders", "Show mesh boundary edges", &V.bShowBorders, {}},
                                          {"UV Seams", "Show UV seam edges", &V.bShowUVSeams, {}},
                                          {"Normal Seams", "Show normal-discontinuity edges", &V.bShowNormalSeams, {}}},
                                         {})
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Density", &V.CheckerDensity, {5, 250}, {1, 500}, {})
                         .SetTooltip("Number of UV-checker tiles across the [0,1] UV range")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, AutoUV);
}
