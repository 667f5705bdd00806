/*
 * Fills a control panel with the widgets that drive the triangle selection tool. Mode, brush and
 * colour widgets read and write the tool's property sets directly, while most buttons hand an
 * action to the tool through RequestAction. The property sets therefore have to exist before
 * Initialize runs, and they and the tool must outlive the widgets that point to them.
 */
#include "Tools/TriSelect/ZVTriSelectToolUI.h"

#include "Tools/TriSelect/ZVTriSelectTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVTriSelectToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
// The action is captured by value, so one helper serves every button that only requests an action.
std::shared_ptr<ZV::Widget> ActionButton(UZVTriSelectTool* Tool, const char* Label, EMeshSelectionToolActions Action)
{
    return Button(Label, [Tool, Action]() { Tool->RequestAction(Action); }, {}).Get();
}
} // namespace

void UZVTriSelectToolUI::Initialize(UZVTriSelectTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // The panel is stored before the checks, so it is set even when a missing tool or property set
    // leaves it without widgets.
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->SelectionProps || !Tool->BrushProperties)
        return;
    UMeshSelectionToolProperties* Selection = Tool->SelectionProps.Get();
    UBrushBaseProperties* Brush = Tool->BrushProperties.Get();

    // The numbers are cast directly to EMeshSelectionToolPrimaryMode, so they must match that
    // enum, while the list order only sets the order given to the drop-down. That is why 9 can
    // stand next to 2: picking "By Angle (All)" stores mode 9.
    const EnumItems Modes = {{0, "Brush"}, {1, "VolBrush"}, {2, "By Angle"},  {9, "By Angle (All)"},
                             {3, "Visible"}, {4, "Connected"}, {5, "Group"}, {8, "UV Island"}};
    Panel->AddWidget(EnumDropDown(
                         "Mode", [Selection]() { return int(Selection->SelectionMode); },
                         [Selection](int Value) { Selection->SelectionMode = EMeshSelectionToolPrimaryMode(Value); }, Modes, {})
                         .Get());
    Panel->AddWidget(SliderFloat("Brush Size", &Brush->BrushSize, {0.0, 1.0}, {0.0, 10.0}, {}).Get());
    Panel->AddWidget(Checkbox("Hit Backfaces", &Selection->bHitBackFaces, {}).Get());
    // These values are cast to EMeshFacesColorMode in the same way and have to follow its
    // numbering.
    const EnumItems ColorModes = {{0, "None"}, {1, "Group"}, {2, "MaterialID"}, {3, "UV Island"}};
    // The getter reads the live property, so a colour mode chosen by the tool's Setup can show
    // here as well.
    Panel->AddWidget(EnumDropDown(
                         "Color Mode", [Selection]() { return int(Selection->FaceColorMode); },
                         [Selection](int Value) { Selection->FaceColorMode = EMeshFacesColorMode(Value); }, ColorModes, {})
                         .Get());

    using enum EMeshSelectionToolActions;
    Panel->AddSection("Selection Edits");
    Panel->AddRow(ActionButton(Tool, "Clear", ClearSelection), ActionButton(Tool, "All", SelectAll),
                  ActionButton(Tool, "Invert", InvertSelection));
    Panel->AddRow(ActionButton(Tool, "Grow", GrowSelection), ActionButton(Tool, "Shrink", ShrinkSelection), nullptr);
    Panel->AddRow(ActionButton(Tool, "FloodFill", ExpandToConnected), ActionButton(Tool, "Optimize", OptimizeSelection), nullptr);

    Panel->AddSection("Mesh Edits");
    Panel->AddRow(ActionButton(Tool, "Delete", DeleteSelected), ActionButton(Tool, "New Group", CreateGroup), nullptr);
    Panel->AddRow(ActionButton(Tool, "Disconnect", DisconnectSelected), ActionButton(Tool, "Separate", SeparateSelected), nullptr);
    // Smoothing runs at once (its own undo step) rather than at the next tick; the display then catches up.
    auto SmoothBorder = Button("Smooth Border", [Tool]() {
                            Tool->SmoothSelectionBoundary();
                            Tool->bFullMeshInvalidationPending = true;
                        }, {}).Get();
    Panel->AddRow(ActionButton(Tool, "Flip Normals", FlipSelected), SmoothBorder, nullptr);
}
