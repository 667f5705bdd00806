// The mesh selection panel's widgets. Buttons reach the tool through a weak reference, so a
// button pressed after the tool ended does nothing.

#include "Tools/Selection/QKMeshSelectionToolUI.h"

#include "Tools/Selection/QKMeshSelectionTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills the control panel of the mesh selection tool. InitializeUI checks the tool, then adds two
// groups of widgets that are wired differently: brush widgets read and write the settings object
// directly, while command buttons call methods on the tool. Values set here take effect at the
// next hover or drag step, because the input code reads the same settings object each time.
BEGIN_OBJECT_CLASS(UQKMeshSelectionToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

// Builds a button that looks the tool up at the moment of the press, not when the panel is built.
// Run is a plain function pointer, so the lambdas passed in can't capture anything and must work
// through the tool reference they receive.
std::shared_ptr<ZV::Widget> CommandButton(const char* Label, const char* Tooltip, TWeakObjectPtr<UQKMeshSelectionTool> Tool,
                                          void (*Run)(UQKMeshSelectionTool&))
{
    return Button(Label, [Tool, Run]() { if (UQKMeshSelectionTool* Live = Tool.Get()) Run(*Live); }, {})
        .SetTooltip(Tooltip)
        .Get();
}

// Binds the widgets to fields of Settings through a raw pointer, so that object has to outlive the
// panel's use of them.
void AddBrushWidgets(ZV::ControlPanel& Panel, UQKMeshSelectionToolProperties* Settings)
{
    // The numbers are cast straight to and from the brush mode enum, so each entry must keep the
    // value of its enumerator. A new mode needs an entry here as well as a branch in DragStep,
    // which treats everything but Sphere as Unwrap.
    Panel.AddWidget(EnumDropDown(
                        "Mode", [Settings]() { return int(Settings->BrushType); },
                        [Settings](int Value) { Settings->BrushType = EQKMeshSelectionBrushMode(Value); },
                        {{0, "Sphere", ""}, {1, "Unwrap", ""}, {2, "Lasso", ""}}, {})
                        .SetTooltip("Active type of Brush/Selection Operation [q to cycle]\n\n"
                                    "[Sphere] Select triangles inside a volumetric 3D sphere\n"
                                    "[Unwrap] Select triangles inside a connected geodesic disk\n"
                                    "[Lasso] Select triangles by drawing a freehand or polygonal region in screen space")
                        .Get());
    // The lower end is meaningful: at 0 the drag step skips the sphere and unwrap stamps and
    // selects just the triangle under the pointer.
    Panel.AddWidget(SliderFloat("Brush Size", &Settings->BrushSize.AdaptiveSize, {0.0, 1.0}, {0.0, 1.0}, {})
                        .SetTooltip("Brush Size. [s/d] or [ ] (shift for smallstep) , and shift-right-drag")
                        .Get());
    Panel.AddWidget(Checkbox("Loose", &Settings->bBrushLoose, {})
                        .SetTooltip("Select triangles if a single vertex is inside the selection, rather than all 3 vertices")
                        .Get());
    Panel.AddSection("Filters");
    // HitTarget applies this to hovering and to the start of a press, but not to the hit test of
    // later drag steps. A stroke that began on a front face can therefore carry on over a back
    // face.
    Panel.AddWidget(Checkbox("Front Facing", &Settings->bFrontFacing, {})
                        .SetTooltip("Only select triangles that are front-facing relative to the camera. Disable to "
                                    "select on backfaces / the back side of the mesh")
                        .Get());
    // The last argument is a condition that reads the current mode on each call, so it follows a
    // change made in the Mode list. It holds only for Unwrap.
    Panel.AddWidget(SliderInt32("Crease Angle", &Settings->AngleThreshold, {0, 90}, {0, 90},
                                [Settings]() { return Settings->BrushType == EQKMeshSelectionBrushMode::Unwrap; })
                        .SetTooltip("Limit selection based on the angle deviation between the triangle normal and the "
                                    "brush hit-point normal")
                        .Get());
}

// Lays the commands out in rows of three cells, with nullptr filling the unused ones. Each button
// keeps its own copy of the weak reference.
void AddCommandWidgets(ZV::ControlPanel& Panel, TWeakObjectPtr<UQKMeshSelectionTool> Tool)
{
    Panel.AddSection("Selection Edits");
    Panel.AddRow(CommandButton("Clear", "Clear the selection [esc]", Tool, [](UQKMeshSelectionTool& T) { T.ClearSelection(); }),
                 CommandButton("All", "Select All triangles [ctrl+a]", Tool, [](UQKMeshSelectionTool& T) { T.SelectAll(); }),
                 CommandButton("Invert", "Invert the selection (select all non-selected) [i]", Tool,
                               [](UQKMeshSelectionTool& T) { T.InvertSelection(); }));
    Panel.AddRow(CommandButton("FloodFill", "Grow the selection to all connected triangles [e]", Tool,
                               [](UQKMeshSelectionTool& T) { T.ExpandConnected(); }),
                 CommandButton("Invert (Conn)", "Invert the selection to all non-selected connected triangles [shift+i]", Tool,
                               [](UQKMeshSelectionTool& T) { T.InvertConnected(); }),
                 nullptr);
    // The flag picks the measure: false counts triangles, true sums their area. A part of 500 tiny
    // triangles can win the first while a box of 12 large ones wins the second.
    Panel.AddRow(CommandButton("Largest (Tris)", "Select the entire mesh part with the largest triangle count", Tool,
                               [](UQKMeshSelectionTool& T) { T.SelectLargest(false); }),
                 CommandButton("Largest (Area)", "Select the entire mesh part with the largest surface area", Tool,
                               [](UQKMeshSelectionTool& T) { T.SelectLargest(true); }),
                 nullptr);
    Panel.AddRow(CommandButton("Grow", "Grow the selection to the next ring of triangles [>]", Tool,
                               [](UQKMeshSelectionTool& T) { T.GrowSelection(); }),
                 CommandButton("Shrink", "Remove the outermost ring of triangles from the selection [<]", Tool,
                               [](UQKMeshSelectionTool& T) { T.ShrinkSelection(); }),
                 nullptr);
    Panel.AddRow(CommandButton("Optimize", "Simplify the selection border by adding/removing 'ear' and 'fin' triangles [o]",
                               Tool, [](UQKMeshSelectionTool& T) { T.OptimizeSelection(); }),
                 nullptr, nullptr);
    // From here on the commands change the mesh and not just the selection. The delete, disconnect
    // and separate edits do nothing when no triangle or every triangle is selected, so none of
    // them can empty the object.
    Panel.AddSection("Mesh Edits");
    Panel.AddRow(CommandButton("Delete", "Delete the selected triangles [x] [del] [bkspc]", Tool,
                               [](UQKMeshSelectionTool& T) { T.DeleteSelectedTriangles(); }),
                 CommandButton("New Groups", "Assign a new group to each connected region of selected triangles [ctrl+g]", Tool,
                               [](UQKMeshSelectionTool& T) { T.AssignNewGroups(); }),
                 nullptr);
    // Disconnect leaves both sides in the same object. Separate takes the triangles out and puts
    // them in a new object with the same transform, the source's base name plus "_part", and its
    // own material set over the same materials.
    Panel.AddRow(CommandButton("Disconnect", "Disconnect the mesh along the selection boundary", Tool,
                               [](UQKMeshSelectionTool& T) { T.DisconnectTriangles(); }),
                 CommandButton("Separate",
                               "Disconnect the mesh along the selection boundary and move the selected triangles to a new Mesh",
                               Tool, [](UQKMeshSelectionTool& T) { T.SeparateTriangles(); }),
                 nullptr);
}
} // namespace

UClass* UQKMeshSelectionToolUI::GetToolClass() const { return UQKMeshSelectionTool::StaticClass(); }

// Checks everything before touching the panel, so a null tool, a tool of another class or missing
// settings leaves the panel as it was. The cast expects the class that GetToolClass reports.
void UQKMeshSelectionToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Selection = Cast<UQKMeshSelectionTool>(Tool);
    if (!Selection || !Panel || !Selection->Settings)
        return;
    SetControlPanel(Panel);
    AddBrushWidgets(*Panel, Selection->Settings.Get());
    // The weak reference is made here from the checked pointer; passing the raw one on would leave
    // the buttons with no way to notice that the tool is gone.
    AddCommandWidgets(*Panel, TWeakObjectPtr<UQKMeshSelectionTool>(Selection));
    ZV::SetResetToDefaultsMenu(*Panel, Selection);
}
