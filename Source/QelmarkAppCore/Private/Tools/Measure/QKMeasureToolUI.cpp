// Every widget is bound to the tool's settings object or calls the tool; the texts and enabled
// states are read on every draw, so the panel needs no refresh of its own.

#include "Tools/Measure/QKMeasureToolUI.h"

#include "Tools/Measure/QKMeasureTool.h"
#include "Tools/Measure/QKMeasurementsCSV.h"

#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/ZVSceneSettings.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZVPlatformSubsystem.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the control panel of the measure tool and exports its saved measurements. InitializeUI
// binds the widgets straight to the fields of the settings object, so an edit takes effect without
// an apply step, and the tool's own watch on the mode drops the current measurement when that
// changes. The widget callbacks hold plain pointers to the tool, its settings and this object, so
// the panel must not be drawn or used once those are gone. The export instead goes through
// ToolWeakPtr, turning the saved list into rows, lines and bytes, and stops quietly if the tool no
// longer exists.
#define LOCTEXT_NAMESPACE "UQKMeasureToolUI"

BEGIN_OBJECT_CLASS(UQKMeasureToolUI, "QelmarkAppCore")
    OBJECT_PROPERTY(ToolWeakPtr)
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

// The returned function keeps the address and reads the value at each call, so a change made
// elsewhere, such as a reset to defaults, shows up in the drop-down by itself.
template <typename EnumType>
auto EnumGetter(EnumType* Value)
{
    return [Value]() { return int(*Value); };
}
template <typename EnumType>
auto EnumSetter(EnumType* Value)
{
    // The number is cast without a range check, so the option ids given to a drop-down must be
    // values of its enum.
    return [Value](int NewValue) { *Value = EnumType(NewValue); };
}

/** A statistic of the measurement, drawn across its whole cell: its text carries its own prefix
    ("Cur: ", "Min: ", ...), and a label column would leave the number no room in half a row. */
std::shared_ptr<ZV::Widget> StatisticText(const char* Label, std::function<std::string()> Getter)
{
    std::shared_ptr<ZV::Widget> Text = TextView(Label, std::move(Getter), false).Get();
    // The flag is added to those already set, so whatever TextView has chosen for the widget stays
    // in force.
    Text->SetFlags(uint8(Text->GetFlags() | ZV::Widget::HideLabel));
    return Text;
}
} // namespace

UClass* UQKMeasureToolUI::GetToolClass() const
{
    return UQKMeasureTool::StaticClass();
}

void UQKMeasureToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* MeasureTool = Cast<UQKMeasureTool>(Tool);
    if (!MeasureTool || !MeasureTool->Settings || !Panel)
    {
        Panel.reset();
        return;
    }
    ToolWeakPtr = MeasureTool;
    SetControlPanel(Panel);
    UQKMeasureToolSettings* Settings = MeasureTool->Settings.Get();

    Panel->AddWidget(EnumDropDown("Mode", EnumGetter(&Settings->MeasureMode), EnumSetter(&Settings->MeasureMode),
                                  {{0, "Point to Point", ""}, {1, "Min Thickness", ""}, {2, "Part Diameter", ""}}, {})
                         .Get());
    // The ids carry the meaning, not the positions: Normal stands first in the list but keeps its
    // enum value 3, while the axes keep 0 to 2, which the tool passes to GetAxis as the axis
    // index.
    Panel->AddWidget(EnumDropDown("Direction", EnumGetter(&Settings->Direction), EnumSetter(&Settings->Direction),
                                  {{3, "Normal", ""}, {0, "X Axis", ""}, {1, "Y Axis", ""}, {2, "Z Axis", ""}}, {})
                         .Get());
    // World or object axes matter only when an axis is chosen, so the box follows the direction:
    // ids 0 to 2 enable it and 3, Normal, does not.
    Panel->AddWidget(Checkbox("World Axes", &Settings->bWorldFrame,
                              [Settings]() { return int32(Settings->Direction) < 3; })
                         .Get());
    Panel->AddWidget(EnumDropDown("SnapTo", EnumGetter(&Settings->SnapMode), EnumSetter(&Settings->SnapMode),
                                  {{0, "None", ""}, {1, "Vertices", ""}, {2, "Edges", ""}, {3, "Tri/Edge Centers", ""}}, {})
                         .Get());
    // The range matches the clamp in FormatMeasurement; a wider slider would have positions that
    // change nothing in the texts.
    Panel->AddWidget(SliderInt32("Decimals", &Settings->NumDecimals, {0, 5}, {0, 5}, {}).Get());
    Panel->AddRow(StatisticText("Current", [MeasureTool]() { return std::string(MeasureTool->GetCurrentText()); }),
                  StatisticText("Average", [MeasureTool]() { return std::string(MeasureTool->GetAverageText()); }), nullptr);
    Panel->AddRow(StatisticText("Min", [MeasureTool]() { return std::string(MeasureTool->GetMinMaxText(false)); }),
                  StatisticText("Max", [MeasureTool]() { return std::string(MeasureTool->GetMinMaxText(true)); }), nullptr);

    Panel->AddSection("Saved Measurements");
    // The name is read when the button is pressed, and an empty one is replaced by the tool with a
    // name for the type of measurement.
    Panel->AddRow(Button("Save", [MeasureTool, Settings]() { MeasureTool->SaveCurrentMeasurement(Settings->SavedMeasureName); }, {})
                      .SetTooltip("Keep the current Measurement and begin another. (All measures will be lost on Tool exit)")
                      .Get(),
                  Button("Clear All", [MeasureTool]() { MeasureTool->ClearSavedMeasurements(); }, {})
                      .SetTooltip("Discard all saved Measurements")
                      .Get(),
                  nullptr);
    Panel->AddWidget(TextEntry("Name", [Settings]() { return std::string(Settings->SavedMeasureName); },
                               [Settings](std::string Name) { Settings->SavedMeasureName = FString(std::move(Name)); }, {}, false)
                         .SetTooltip("Name/Identifier that will be assigned to new Saved Measurements")
                         .Get());
    Panel->AddWidget(Checkbox("Show Saved", &Settings->bShowSaved, [MeasureTool]() { return MeasureTool->GetSavedMeasurementCount() > 0; })
                         .SetTooltip("Show/Hide the set of saved Measurements")
                         .Get());
    Panel->AddWidget(Button("Save Measurements to CSV", [this]() { ExportMeasurementsCSV(); }, {})
                         .SetTooltip("Save the current set of Measurements to a CSV file on disk")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, MeasureTool);
}

void UQKMeasureToolUI::ExportMeasurementsCSV()
{
    UQKMeasureTool* Tool = ToolWeakPtr.Get();
    if (!Tool)
        return;
    std::vector<QK::FMeasurementCSVRow> Rows;
    Tool->ForEachSavedMeasurement([&Rows](int32 Type, const FString& Name, double Value) { Rows.push_back({Type, Name, Value}); });
    const std::vector<std::string> Lines = QK::BuildMeasurementCSVLines(Rows);
    // The first line is the column header, so a single line means there is nothing to save, and
    // the file dialog is not opened.
    if (Lines.size() <= 1)
        return;
    FString Path;
    // No path was chosen when this returns false, so the export ends without a message; only a
    // failed write is reported.
    if (!GetActivePlatformAPI()->SaveFileDialog("Save Measurements As CSV...", GetDefault<UZVSceneSettings>()->LastSceneFolder,
                                                "measurements.csv", "CSV File (*.csv)|*.csv", Path))
        return;
    if (!QK::WriteMeasurementCSVFile(Path, QK::EncodeMeasurementCSV(Lines)))
        ShowSceneMessageBox(EZVSceneMessageButtons::Ok,
                            FText::Format(LOCTEXT("FileSaveError", "Error writing CSV to file {0}"), FText::FromString(Path)));
}

#undef LOCTEXT_NAMESPACE
