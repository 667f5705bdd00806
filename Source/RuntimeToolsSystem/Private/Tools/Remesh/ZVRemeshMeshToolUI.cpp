// The "Remesh" panel's widgets and the setters that keep the triangle count and the percentage in
// step through the input's triangle count.

#include "Tools/Remesh/ZVRemeshMeshToolUI.h"

#include "Tools/Remesh/ZVRemeshMeshTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UZVRemeshMeshToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

const char* const BoundariesTooltip =
    "Constraint applied to Open Mesh Boundaries\n\n[Fixed] exactly preseve Boundary edges / vertices\n[Refine] Allow "
    "Boundary edges to be split\n[Free] Boundary edges can split and collapse. Vertices snapped back to initial edge "
    "loops.";
const char* const GroupsTooltip =
    "Constraint applied to Group Boundaries\n\n[Fixed] exactly preseve Group border edges / vertices\n[Refine] Allow "
    "Group border edges to be split\n[Free] Group border edges can split and collapse. Vertices are snapped back to "
    "initial border edge loops.\n[Ignore] Ignore groups entirely";
const char* const PassTypeTooltip =
    "Type of Remeshing Passes to use:\n[Fast] Incremental updates of only modified edges.\n[Full] Process the entire "
    "mesh each pass(better / slower)";

void SetTargetMode(UZVRemeshMeshTool* Tool, int Mode)
{
    // An unchanged mode returns early, because UpdateRemeshTarget invalidates the preview and
    // would start its work again for nothing. The two setters below do the same.
    if (ERemeshTargetType(Mode) == Tool->TargetMode)
        return;
    Tool->TargetMode = ERemeshTargetType(Mode);
    Tool->UpdateRemeshTarget();
}

// Stores the count and derives the percentage from it, truncating to a whole number: 2550 of 10000
// input triangles shows as 25. In count mode the tool uses the count itself, so this rounding does
// not change the result.
void SetTriangleCount(UZVRemeshMeshTool* Tool, int Value)
{
    Value = std::clamp(Value, 1, 10000000);
    if (Value == Tool->TriangleCountTarget)
        return;
    Tool->TriangleCountTarget = Value;
    // An empty input has no percentage to speak of; it keeps the one it has.
    if (Tool->SourceTriangleCount > 0)
        Tool->TargetPercentage = int32(double(Value) / Tool->SourceTriangleCount * 100.0);
    Tool->UpdateRemeshTarget();
}

void SetTargetPercentage(UZVRemeshMeshTool* Tool, int Value)
{
    Value = std::clamp(Value, 1, 1000);
    if (Value == Tool->TargetPercentage)
        return;
    Tool->TargetPercentage = Value;
    // The count is written directly rather than through SetTriangleCount, which would derive the
    // percentage again from a truncated count. With 8 input triangles, 30 percent is 2.4 and
    // becomes 2, and 2 of 8 would turn the user's 30 into 25.
    Tool->TriangleCountTarget = int32(double(Tool->SourceTriangleCount) * Value * 0.01);
    // In percentage mode this computes the remesher's count afresh from the percentage, with its
    // own limits; TriangleCountTarget is what the count entry shows and what count mode would use.
    Tool->UpdateRemeshTarget();
}
} // namespace

void UZVRemeshMeshToolUI::Initialize(UZVRemeshMeshTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->BasicProperties)
        return;
    // The widgets' lambdas keep this raw pointer and the tool's, so both objects must outlive the
    // panel's widgets.
    URemeshMeshToolProperties* Settings = Tool->BasicProperties.Get();
    Panel->HasAdvancedOptions = true;
    const auto Advanced = ZV::MakeAdvancedOptionsPredicate(Panel);
    const int InputTriangles = Tool->GetOriginalMesh().TriangleCount();
    // The entry's limit is ten times the larger of 25000 and twice the input: 1000 triangles allow
    // 250000, and 1000000 allow 20000000, of which SetTriangleCount still accepts only 10000000.
    // The arithmetic is 64-bit because 150000000 triangles would give 3000000000, past the int
    // range, before the limit is applied.
    const int MaxTriangleCount = int(std::min<int64>(10LL * std::max<int64>(2LL * InputTriangles, 25000), 2147483647LL));

    // Goes through SetTargetMode instead of binding the field, since the remesher's settings have
    // to be recomputed when the mode changes. Only the count and percentage modes are offered
    // here.
    Panel->AddWidget(EnumDropDown(
                         "Target", [Tool]() { return int(Tool->TargetMode); },
                         [Tool](int Mode) { SetTargetMode(Tool, Mode); }, {{0, "Triangle Count"}, {1, "Triangles (%)"}}, {})
                         .Get());
    // The count and percentage widgets are each enabled in their own mode only, yet both read the
    // tool's members, so the disabled one follows edits made in the other.
    Panel->AddWidget(TextEntryInt(
                         "Tri Count", [Tool]() { return Tool->TriangleCountTarget; },
                         [Tool](int Value) { SetTriangleCount(Tool, Value); }, {1, MaxTriangleCount},
                         [Tool]() { return Tool->TargetMode == ERemeshTargetType::TriangleCount; })
                         .Get());
    // The slider spans 1 to 200 while values up to 1000 are allowed, which is the same limit that
    // SetTargetPercentage clamps to.
    Panel->AddWidget(SliderInt32(
                         "Tri Percent", [Tool]() { return Tool->TargetPercentage; },
                         [Tool](int Value) { SetTargetPercentage(Tool, Value); }, {1, 200}, {1, 1000},
                         [Tool]() { return Tool->TargetMode == ERemeshTargetType::Percentage; })
                         .Get());
    // From here on the widgets write the settings themselves and do not call the tool; its
    // watchers notice the change and refresh the preview. The lambdas convert between the slider's
    // double and the float field.
    Panel->AddWidget(SliderDouble(
                         "Smooth Rate", [Settings]() { return double(Settings->SmoothingStrength); },
                         [Settings](double Value) { Settings->SmoothingStrength = float(Value); }, {0.1, 1.0}, {0.1, 1.0}, {})
                         .SetTooltip("Amount of smoothing of each vertex position during each Remesh pass")
                         .Get());
    // The ids are the values stored in the constraint field, not positions in the list, so entries
    // may be reordered but their numbers must stay with their labels. The same holds for the
    // groups list, which adds 0 for ignoring groups.
    Panel->AddWidget(EnumDropDown("Boundaries", &Settings->MeshBoundaryConstraint, {{7, "Fixed"}, {5, "Refine"}, {1, "Free"}}, {})
                         .SetTooltip(BoundariesTooltip)
                         .Get());
    Panel->AddWidget(EnumDropDown("Groups", &Settings->GroupBoundaryConstraint,
                                  {{7, "Fixed"}, {5, "Refine"}, {1, "Free"}, {0, "Ignore"}}, {})
                         .SetTooltip(GroupsTooltip)
                         .Get());
    Panel->AddWidget(EnumDropDown("Pass Type", &Settings->RemeshType, {{0, "Fast"}, {1, "Full"}}, Advanced)
                         .SetAdvanced(true)
                         .SetTooltip(PassTypeTooltip)
                         .Get());
    // Passes applies to full passes and Max Passes to the other types. Their conditions are
    // opposite, so at most one of the two is enabled, and both also depend on the advanced
    // options.
    Panel->AddWidget(SliderInt32("Passes", &Settings->RemeshIterations, {0, 50}, {0, 1000},
                                 ZV::MakeAdvancedOptionsPredicate(Panel, [Settings]() { return Settings->RemeshType == ERemeshType::FullPass; }))
                         .SetAdvanced(true)
                         .Get());
    Panel->AddWidget(SliderInt32("Max Passes", &Settings->MaxRemeshIterations, {0, 50}, {0, 250},
                                 ZV::MakeAdvancedOptionsPredicate(Panel, [Settings]() { return Settings->RemeshType != ERemeshType::FullPass; }))
                         .SetAdvanced(true)
                         .Get());
    Panel->AddWidget(Checkbox("Reproject", &Settings->bReproject, Advanced)
                         .SetAdvanced(true)
                         .SetTooltip("Snap modified vertices back onto the input Mesh")
                         .Get());
    Panel->AddWidget(Checkbox("Reproj Constr", &Settings->bReprojectConstraints, Advanced).SetAdvanced(true).Get());
    // Capturing the predicate by reference is enough, because this helper runs only inside
    // Initialize; every toggle it makes is handed the predicate itself.
    const auto Toggle = [&Advanced](const char* Label, bool* Value, const char* Tooltip) {
        return ToggleButton(Label, Value, Advanced).SetAdvanced(true).SetTooltip(Tooltip).Get();
    };
    Panel->AddRow(Toggle("Flips", &Settings->bFlips, "Allow Edge Flips"),
                  Toggle("Splits", &Settings->bSplits, "Allow Edge Splits"),
                  Toggle("Collapses", &Settings->bCollapses, "Allow Edge Collapses"));
    Panel->AddRow(Toggle("Normal Flips", &Settings->bPreventNormalFlips, "Prevent Normal Flips"),
                  Toggle("Tiny Tris", &Settings->bPreventTinyTriangles, "Collapse Tiny/Degenerate Triangles"), nullptr);
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
