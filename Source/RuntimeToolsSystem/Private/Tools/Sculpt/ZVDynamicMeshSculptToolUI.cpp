/*
 * Builds the sculpting panel: brush choice and shape, then remeshing, then the frozen target. The
 * widgets are bound to fields of four property sets owned by the tool and never call its methods
 * for an edit; where a value needs translating or a radius must be recomputed, the tool's watchers
 * do it. Conditions passed to some widgets read the same fields, so one choice can enable or
 * disable others.
 */
#include "Tools/Sculpt/ZVDynamicMeshSculptToolUI.h"

#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVDynamicMeshSculptToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
using EBrush = EDynamicMeshSculptBrushType;

const EnumItems& BrushItems()
{
    // Built on the first call and shared afterwards. Each id is taken from the enumerator, so the
    // order here is only the order in the list and can change without altering what is stored. A
    // brush missing from this table cannot be picked in the panel.
    static const EnumItems Items = {
        {int(EBrush::Move), "Move"},
        {int(EBrush::PullKelvin), "Pull"},
        {int(EBrush::Smooth), "Smooth"},
        {int(EBrush::Offset), "Sculpt (Normal)"},
        {int(EBrush::SculptView), "Sculpt (View)"},
        {int(EBrush::SculptMax), "Sculpt Max"},
        {int(EBrush::Inflate), "Inflate"},
        {int(EBrush::ScaleKelvin), "Scale"},
        {int(EBrush::Flatten), "Flatten"},
        {int(EBrush::Plane), "Plane (Normal)"},
        {int(EBrush::PlaneViewAligned), "Plane (View)"},
        {int(EBrush::FixedPlane), "Plane (World)"},
        {int(EBrush::Resample), "Remesh"},
        {int(EBrush::TwistKelvin), "Twist"},
    };
    return Items;
}

// Freezing the target only means something to brushes that build up on a base surface.
bool UsesFrozenTarget(EBrush Brush)
{
    return Brush == EBrush::Offset || Brush == EBrush::SculptView || Brush == EBrush::SculptMax ||
           Brush == EBrush::Pinch || Brush == EBrush::Resample;
}
} // namespace

void UZVDynamicMeshSculptToolUI::Initialize(UZVDynamicMeshSculptTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    // Four property sets are needed, because the widgets below hold raw pointers into them. If one
    // is missing the panel stays without widgets, though it has already been stored.
    if (!Tool || !Panel || !Tool->BrushProperties || !Tool->SculptProperties || !Tool->RemeshProperties ||
        !Tool->ExtendedSettings)
        return;
    UDynamicMeshBrushProperties* Brush = Tool->BrushProperties.Get();
    UDynamicMeshBrushSculptProperties* Sculpt = Tool->SculptProperties.Get();
    UBrushRemeshProperties* Remesh = Tool->RemeshProperties.Get();
    UZVDynamicMeshSculptToolExtendedSettings* Extended = Tool->ExtendedSettings.Get();
    // Captures the pointer and reads the flag on each evaluation, so the widgets given this
    // condition follow the Remeshing toggle as it changes.
    const auto Remeshing = [Remesh]() { return Remesh->bEnableRemeshing; };

    Panel->AddWidget(EnumDropDown("Brush", &Sculpt->PrimaryBrushType, BrushItems(), {}).Get());
    // The slider spans 0 to 1 but values up to 10 are allowed. Writing the field is enough: the
    // watcher set in the tool's Setup recalculates the brush radius.
    Panel->AddWidget(SliderFloat("Size", &Brush->BrushSize.AdaptiveSize, {0.0, 1.0}, {0.0, 10.0}, {})
                         .SetTooltip("Power/Strength of each Brush stamp   [s/d] [shift+s/d]")
                         .Get());
    Panel->AddWidget(SliderFloat("Strength", &Sculpt->PrimaryBrushSpeed, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Power/Strength of each Brush stamp   [w/e]")
                         .Get());
    Panel->AddWidget(SliderFloat("Falloff", &Brush->BrushFalloffAmount, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Falloff of Brush Strength inside Stamp. 0 = Hard Edge, 1 = Smoothest.")
                         .Get());
    Panel->AddWidget(SliderFloat("Depth", &Brush->Depth, {-0.5, 0.5}, {-1.0, 1.0}, {})
                         .SetTooltip("Depth of brush relative to hit-point surface normal, calculated as Depth * BrushRadius")
                         .Get());
    Panel->AddWidget(Checkbox("Hit BackFaces", &Brush->bHitBackFaces, {})
                         .SetTooltip("Allow Brush to be positioned on the back-side of the mesh")
                         .Get());
    Panel->AddWidget(SliderFloat("Smoothing", &Sculpt->SmoothBrushSpeed, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Shift-Smoothing Power")
                         .Get());

    Panel->AddSection("Remeshing");
    // The first toggle has no condition, since it is the one that enables In Smoothing, Density
    // and Preserve Detail. In Smoothing is bound to the extended settings, and the tool turns it
    // into the inverse of detail-preserving smoothing.
    Panel->AddRow(ToggleButton("Remeshing", &Remesh->bEnableRemeshing, {})
                      .SetTooltip("Enable/Disable Adaptive Remeshing while Sculpting")
                      .Get(),
                  ToggleButton("In Smoothing", &Extended->bEnableRemeshInSmoothing, Remeshing)
                      .SetTooltip("Enable/Disable Adaptive Remeshing while Smoothing (Shift)")
                      .Get(),
                  nullptr);
    // Bound to the extended setting and not to the triangle size, which has the opposite sign:
    // moving this to 5 makes the tool store a size of -5, meaning smaller triangles. Both ranges
    // match the limits that the tool clamps to.
    Panel->AddWidget(SliderInt32("Density", &Extended->RemeshTargetSize, {-5, 5}, {-5, 5}, Remeshing)
                         .SetTooltip("Desired Triangle Density inside Brush, relative to overall initial mesh density")
                         .Get());
    // Needs no translation, so it writes the remesh properties directly.
    Panel->AddWidget(SliderInt32("Preserve Detail", &Remesh->PreserveDetail, {0, 5}, {0, 5}, Remeshing)
                         .SetTooltip("Control how remeshing affects details in the brush area.")
                         .Get());

    Panel->AddSection("Target");
    // The condition looks at the current brush each time, so switching from Sculpt Max to Move
    // disables the toggle. That does not clear the flag, which keeps its value for the next brush
    // that uses it.
    Panel->AddWidget(ToggleButton("Freeze Target", &Sculpt->bFreezeTarget,
                                  [Sculpt]() { return UsesFrozenTarget(Sculpt->PrimaryBrushType); })
                         .SetTooltip("When Freeze Target is Enabled, repeat Sculpt (Normal/View/Max) brush strokes are "
                                     "applied relative to a fixed base surface")
                         .Get());
    // The tool's own reset keeps the current brush and the frozen target, so these two widgets are
    // unchanged by it.
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
