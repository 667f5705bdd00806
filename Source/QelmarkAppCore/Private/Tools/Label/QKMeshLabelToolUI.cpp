// The "Label" panel's widgets.

#include "Tools/Label/QKMeshLabelToolUI.h"

#include "Tools/Label/QKMeshLabelTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills the label tool's panel with widgets that read and write the tool's settings object
// directly, so no copy of the values is kept here. InitializeUI checks the tool and the panel,
// registers the panel, then adds the widgets in the order in which they appear.
BEGIN_OBJECT_CLASS(UQKMeshLabelToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKMeshLabelToolUI::GetToolClass() const { return UQKMeshLabelTool::StaticClass(); }

void UQKMeshLabelToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Label = Cast<UQKMeshLabelTool>(Tool);
    // A tool of another class makes the cast null, and then nothing is registered and the panel
    // stays empty.
    if (!Label || !Panel || !Label->Settings)
        return;
    SetControlPanel(Panel);
    namespace WF = ZV::WidgetFactory;
    UQKMeshLabelToolSettings* Settings = Label->Settings.Get();
    // The getter and setter convert between the settings' FString and the widget's std::string.
    // Like the sliders below, they hold a raw pointer into the settings, so these widgets may be
    // used only while that object lives.
    Panel->AddWidget(WF::TextEntry(
                         "Text", [Settings]() { return std::string(Settings->Text); },
                         [Settings](std::string Text) { Settings->Text = FString(std::move(Text)); }, {}, true)
                         .SetTooltip("Ctrl+Enter to update")
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Font Size", &Settings->CharHeight, {0.0, 50.0}, {0.0, 1000.0}, {})
                         .SetTooltip("Font-Size / Height of text characters (in world units)  [Ctrl + Shift + RightMouse]")
                         .Get());
    Panel->AddWidget(WF::SliderFloat("Rotation", &Settings->Rotation, {-180.0, 180.0}, {-360.0, 360.0}, {})
                         .SetTooltip("3D Rotation applied to Mesh local parameterization used to embed text  [Shift + RightMouse]")
                         .Get());
    // Shown as "Offset" but stored in Height; the size of the characters is CharHeight, bound
    // above.
    Panel->AddWidget(WF::SliderFloat("Offset", &Settings->Height, {-25.0, 25.0}, {-1000.0, 1000.0}, {})
                         .SetTooltip("Inset/Outset distance that text will be extruded   [Ctrl + RightMouse]")
                         .Get());
    // The numbers are the values stored in OffsetMode, so they must stay in step with the modes
    // the tool tests for.
    Panel->AddWidget(WF::EnumDropDown("Extrude Mode", &Settings->OffsetMode, {{0, "Wrap"}, {1, "Straight"}}, {})
                         .SetTooltip("Type of extrusion used for text   [q]\n"
                                     "\n"
                                     "[Wrap] text will wrap around the surface and be offset by local normals\n"
                                     "[Straight] text will be offset in a constant direction (normal at center point)")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, Label);
}
