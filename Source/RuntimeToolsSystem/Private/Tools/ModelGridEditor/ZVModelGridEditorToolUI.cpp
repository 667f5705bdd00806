// The ModelGrid editor's panel and draw-mode palette. Every widget writes a field of the tool's
// settings; the editor notices a changed editing mode through its watcher and the other settings
// at the next stroke, so the panel never calls into the tool.

#include "Tools/ModelGridEditor/ZVModelGridEditorToolUI.h"

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/Toolbar.h"
#include "ZorvaneUI/ValueSources.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVModelGridEditorToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
/** Reads and writes a 32-bit enumeration field as its int value. */
template <typename E>
auto IntGetter(E* Field)
{
    // The lambda captures the field's address, not its value, so the widget shows the current
    // setting on each read. The settings object must therefore outlive the widgets that hold these
    // lambdas.
    return [Field]() { return static_cast<int>(*Field); };
}

template <typename E>
auto IntSetter(E* Field)
{
    // The item id is cast straight to the enumeration with no range check, so the ids listed for a
    // widget have to be the enumerators' numeric values.
    return [Field](int Value) { *Field = static_cast<E>(Value); };
}
}

void UZVModelGridEditorToolUI::Initialize(UModelGridEditorTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // The panel is stored before the checks, so it is set even when a missing tool or settings
    // object ends the method without widgets.
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->Settings || !Tool->ModelSettings)
        return;
    UModelGridEditorToolProperties* Settings = Tool->Settings.Get();
    UModelGridEditorTool_ModelProperties* Model = Tool->ModelSettings.Get();

    Panel->AddSection("Mode");
    Panel->AddWidget(EnumButtonSet("Tool Mode", IntGetter(&Settings->EditingMode), IntSetter(&Settings->EditingMode),
                                   {{0, "Model"}, {1, "Paint"}}, {})
                         .Get());

    Panel->AddSection("Model");
    // This one is bound to the field directly, while the other choices go through IntGetter and
    // IntSetter. Its ids are what ends up in CellType, so they must stay the same if the labels
    // are reordered.
    Panel->AddWidget(EnumDropDown("Cell Type", &Model->CellType,
                                  {{0, "Solid"}, {1, "Slab"}, {2, "Ramp"}, {3, "Corner"}, {4, "CutCorner"}, {5, "Pyramid"},
                                   {6, "Peak"}, {7, "Cylinder"}},
                                  {})
                         .Get());
    Panel->AddWidget(EnumDropDown("Draw Mode", IntGetter(&Model->DrawMode), IntSetter(&Model->DrawMode),
                                  {{0, "Single Block"}, {1, "Connected Area"}, {2, "3D Brush Volume"}, {3, "2D Brush Volume"},
                                   {4, "2D Flood Fill"}, {5, "2D Rectangle"}},
                                  {})
                         .Get());
    Panel->AddWidget(EnumButtonSet("Edit Type", IntGetter(&Model->EditType), IntSetter(&Model->EditType),
                                   {{0, "Add"}, {1, "Replace"}, {2, "Erase"}}, {})
                         .Get());
    Panel->AddWidget(EnumButtonSet("Plane", IntGetter(&Model->WorkPlane), IntSetter(&Model->WorkPlane),
                                   {{0, "Auto"}, {1, "X"}, {2, "Y"}, {3, "Z"}}, {})
                         .Get());
    Panel->AddWidget(EnumButtonSet("Align", IntGetter(&Model->OrientationMode), IntSetter(&Model->OrientationMode),
                                   {{0, "Fixed"}, {1, "ViewAlign"}}, {})
                         .Get());
    // The palette is built here but not shown; it waits in SubToolsPalette until AddExtraPanels is
    // called.
    MakeSubToolsPalette(Tool);
}

void UZVModelGridEditorToolUI::MakeSubToolsPalette(UModelGridEditorTool* Tool)
{
    // The toolbar is created before the checks, so a call without settings leaves an empty toolbar
    // rather than a null pointer, and AddExtraPanels would still add it.
    SubToolsPalette = std::make_shared<ZV::Toolbar>("ModelGridEditSubTools");
    if (!Tool || !Tool->Settings || !Tool->ModelSettings)
        return;
    UModelGridEditorToolProperties* Settings = Tool->Settings.Get();
    UModelGridEditorTool_ModelProperties* Model = Tool->ModelSettings.Get();
    const std::pair<const char*, EModelGridDrawMode> Modes[] = {
        {"Single", EModelGridDrawMode::Single},   {"Connected", EModelGridDrawMode::Connected}, {"Brush3D", EModelGridDrawMode::Brush3D},
        {"Brush2D", EModelGridDrawMode::Brush2D}, {"Fill2D", EModelGridDrawMode::FloodFill2D},  {"Rect2D", EModelGridDrawMode::Rect2D},
    };
    for (const auto& [Label, Mode] : Modes)
    {
        auto Source = std::make_shared<ZV::BoolSource>();
        // The mode is copied into each lambda under its own name, because the structured binding
        // refers to an array that ends with this method and C++17 does not allow capturing such a
        // binding by name.
        Source->Getter = [Settings, Model, Mode = Mode]() {
            // Both conditions count: in Paint mode no toggle is lit, although DrawMode still holds
            // the last choice and lights its toggle again on the return to Model mode.
            return Settings->EditingMode == EModelGridEditorToolType::Model && Model->DrawMode == Mode;
        };
        // Whatever the toggle showed, a click picks its mode in Model mode, so it stays on.
        Source->Setter = [Settings, Model, Mode = Mode](bool) {
            Settings->EditingMode = EModelGridEditorToolType::Model;
            Model->DrawMode = Mode;
        };
        SubToolsPalette->AddWidget(std::make_shared<ZV::ToggleButton>(Label, Source));
    }
}

void UZVModelGridEditorToolUI::AddExtraPanels(const FAddPanelFunction& AddPanel)
{
    // The palette is null until Initialize has got as far as building it, so an earlier call adds
    // nothing.
    if (!SubToolsPalette)
        return;
    ZV::PanelPlacement Placement;
    Placement.Mode = 1;
    // Anchor and pivot are the same relative point, so with a zero offset the toolbar stays
    // centred horizontally whatever its width.
    Placement.Anchor = {0.5f, 0.0f};
    Placement.Pivot = {0.5f, 0.0f};
    Placement.Offset = {0, 0};
    // A zero minimum and an unlimited maximum put no bounds on the toolbar's size in either
    // direction.
    Placement.MinWidth = 0;
    Placement.MaxWidth = ZV::PanelPlacement::Unlimited;
    Placement.MinHeight = 0;
    Placement.MaxHeight = ZV::PanelPlacement::Unlimited;
    AddPanel(SubToolsPalette, Placement);
}
