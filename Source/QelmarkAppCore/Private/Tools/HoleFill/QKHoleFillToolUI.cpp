// The "Fill Holes" panel's widgets. Visibility and statistics texts are read on every draw, so
// changing the fill type shows or hides the smooth options at once. The option sets and statistics
// belong to the tool, which outlives its panel; the buttons hold the tool weakly and do nothing
// once it is gone.

#include "Tools/HoleFill/QKHoleFillToolUI.h"

#include "Tools/HoleFill/QKHoleFillTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the panel through which a UQKHoleFillTool is adjusted. InitializeUI verifies the tool and
// its property sets, attaches the panel and then lets the helpers add their rows in display order.
// The input widgets are given the addresses of the tool's own fields, so the panel holds no second
// set of settings that could drift from the tool. Buttons request actions from the tool, and the
// statistics rows only read what it has written.
BEGIN_OBJECT_CLASS(UQKHoleFillToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

void AddFillRows(ZV::ControlPanel& Panel, UHoleFillToolProperties* Settings)
{
    // The numbers are the values of the fill type enum, so each must stay paired with its label.
    // Entry 4 has to equal EHoleFillOpFillType::Smooth, or choosing it would not reveal the smooth
    // options.
    Panel.AddWidget(
        EnumDropDown("Fill Type", &Settings->FillType,
                     {{0, "Triangle Fan", "Fill with a fan of triangles connected to a new central vertex"},
                      {1, "Polygon Ear Clipping",
                       "Incrementally triangulate the hole boundary without introducing new interior vertices"},
                      {2, "Planar", "Project boundary to a best-fit plane and use 2D Delaunay triangulation"},
                      {3, "Minimal", "Triangulation that attempts to minimize Gaussian curvature without new interior vertices"},
                      {4, "Smooth", "Fill with simple triangulation, then alternate smoothing and remeshing"}},
                     {})
            .Get());
    Panel.AddWidget(Checkbox("Remove Isolated Tris", &Settings->bRemoveIsolatedTriangles, {})
                        .SetTooltip("Clean up triangles that have no neighbors")
                        .Get());
    Panel.AddWidget(Checkbox("Quick Fill Small Holes", &Settings->bQuickFillSmallHoles, {})
                        .SetTooltip("Identify and quickly fill single-triangle holes")
                        .Get());
}

void AddSmoothRows(ZV::ControlPanel& Panel, UHoleFillToolProperties* Settings, USmoothHoleFillProperties* Smooth)
{
    // Captures the settings pointer by value, because the widgets keep copies of this test long
    // after the function has returned.
    const auto IsSmooth = [Settings]() { return Settings->FillType == EHoleFillOpFillType::Smooth; };
    Panel.AddSection("Smooth Fill");
    Panel.AddWidget(Checkbox("Constrain To Hole", &Smooth->bConstrainToHoleInterior, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Allow smoothing and remeshing of triangles outside of the fill region")
                        .Get());
    // Remeshing outside the hole only has meaning when the fill is not constrained to it, so this
    // row needs both the smooth type and a cleared Constrain To Hole. Ticking that box hides the
    // row but leaves its value in place.
    Panel.AddWidget(SliderInt32("Remesh Width", &Smooth->RemeshingExteriorRegionWidth, {0, 10}, {0, 100}, {})
                        .SetVisibleIf([IsSmooth, Smooth]() { return IsSmooth() && !Smooth->bConstrainToHoleInterior; })
                        .SetTooltip("Number of vertex rings outside of the fill region to allow remeshing")
                        .Get());
    Panel.AddWidget(SliderInt32("Smooth Ext Width", &Smooth->SmoothingExteriorRegionWidth, {0, 10}, {0, 100}, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Number of vertex rings outside of the fill region to perform smoothing")
                        .Get());
    Panel.AddWidget(SliderInt32("Smooth Int Width", &Smooth->SmoothingInteriorRegionWidth, {0, 10}, {0, 100}, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Number of vertex rings away from the fill region boundary to constrain smoothing")
                        .Get());
    Panel.AddWidget(SliderFloat("Smoothness", &Smooth->InteriorSmoothness, {0.0, 1.0}, {0.0, 100.0}, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Desired smoothness; larger values produce smoother results")
                        .Get());
    // Both ranges begin at 0.001 instead of 0, which keeps the density scale positive.
    Panel.AddWidget(SliderDouble("Density Scale", &Smooth->FillDensityScalar, {0.001, 10.0}, {0.001, 10.0}, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Relative triangle density of fill region")
                        .Get());
    Panel.AddWidget(Checkbox("Project During Remesh", &Smooth->bProjectDuringRemesh, {})
                        .SetVisibleIf(IsSmooth)
                        .SetTooltip("Project to the original mesh during post-smooth remeshing (expensive on large meshes)")
                        .Get());
}

void AddSelectionRow(ZV::ControlPanel& Panel, UQKHoleFillTool* Tool)
{
    const TWeakObjectPtr<UQKHoleFillTool> WeakTool(Tool);
    // Makes one callback per action: the outer lambda takes the action and the inner one stores it
    // with the weak pointer. Both are held by value, so they stay usable after this function ends.
    const auto Request = [WeakTool](EHoleFillToolActions Action) {
        return [WeakTool, Action]() {
            // Checked at the click and not when the row is built, since the tool may disappear in
            // between.
            if (WeakTool.IsValid())
                WeakTool->RequestAction(Action);
        };
    };
    Panel.AddSection("Selection");
    Panel.AddRow(Button("Select All", Request(EHoleFillToolActions::SelectAll), {})
                     .SetTooltip("Select all holes for filling")
                     .Get(),
                 Button("Clear", Request(EHoleFillToolActions::ClearSelection), {})
                     .SetTooltip("Clear the current hole selection")
                     .Get(),
                 nullptr);
}

// Shows five texts that the tool maintains; nothing is counted or formatted here.
void AddStatisticsRows(ZV::ControlPanel& Panel, UHoleFillStatisticsProperties* Statistics)
{
    // The inner lambda stores only the address of the text, so each draw shows its current
    // content, where a copied FText would stay at its first value. Panel is captured by reference
    // only in the outer lambda, which is not used beyond this call.
    const auto Row = [&Panel](const char* Label, const FText* Text) {
        Panel.AddWidget(TextView(Label, [Text]() { return std::string(Text->ToString()); }, false).Get());
    };
    Panel.AddSection("Statistics");
    Row("Initial Holes", &Statistics->InitialHoles);
    Row("Selected", &Statistics->SelectedHoles);
    Row("Successful", &Statistics->SuccessfulFills);
    Row("Failed", &Statistics->FailedFills);
    Row("Remaining", &Statistics->RemainingHoles);
}
} // namespace

// Names the tool class this panel belongs to; it is the same class that InitializeUI casts to.
UClass* UQKHoleFillToolUI::GetToolClass() const { return UQKHoleFillTool::StaticClass(); }

void UQKHoleFillToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* FillTool = Cast<UQKHoleFillTool>(Tool);
    // The cast yields null for a null tool or one of another class. The three property sets are
    // tested as well, because the helpers below take addresses inside them without checking again.
    if (!FillTool || !Panel || !FillTool->Properties || !FillTool->SmoothHoleFillProperties || !FillTool->Statistics)
    {
        // Drops a panel left from an earlier call, so that a refused tool does not leave this
        // object holding rows of the previous one.
        ControlPanel.reset();
        return;
    }
    SetControlPanel(Panel);
    // The helpers receive plain pointers, so these property objects must live as long as the
    // widgets and must not be replaced while the panel is shown.
    AddFillRows(*Panel, FillTool->Properties.Get());
    AddSmoothRows(*Panel, FillTool->Properties.Get(), FillTool->SmoothHoleFillProperties.Get());
    AddSelectionRow(*Panel, FillTool);
    AddStatisticsRows(*Panel, FillTool->Statistics.Get());
    // The tool's ResetSettingsToDefaults rewrites the fields in place and then invalidates the
    // preview, so widgets bound to those addresses stay valid and need no rebuilding.
    ZV::SetResetToDefaultsMenu(*Panel, FillTool);
}
