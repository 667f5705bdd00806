/*
 * Builds the settings panel of the box tool. Each widget edits a field of the box property set in
 * place and then calls NotifySettingsModified on the tool. The write comes before the call, so the
 * tool sees the new value when it reacts. The widgets keep raw pointers to the fields and the
 * tool, so both must outlive the panel's widgets.
 */
#include "Tools/ZVAddBoxPrimitiveToolUI.h"

#include "Tools/ZVAddBoxPrimitiveTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVAddBoxPrimitiveToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

// The slider works in double while the field is a float, so the value is converted both ways and a
// stored number can differ slightly from the one entered.
std::shared_ptr<ZV::Widget> SizeSlider(const char* Label, float* Value, UZVAddBoxPrimitiveTool* Tool)
{
    return SliderDouble(
               Label, [Value]() { return double(*Value); },
               [Value, Tool](double NewValue) {
                   *Value = float(NewValue);
                   Tool->NotifySettingsModified();
               },
               {1.0, 500.0}, {0.001, 100000.0}, {})
        .Get();
}

// Whole-number counterpart of SizeSlider; the lower limit of 1 keeps at least one quad along each
// side.
std::shared_ptr<ZV::Widget> StepsSlider(const char* Label, int32* Value, UZVAddBoxPrimitiveTool* Tool)
{
    return SliderInt32(
               Label, [Value]() { return *Value; },
               [Value, Tool](int NewValue) {
                   *Value = NewValue;
                   Tool->NotifySettingsModified();
               },
               {1, 100}, {1, 512}, {})
        .Get();
}

// The drop-down gets the enum's address to edit, so the callback only has to notify the tool.
template <typename TEnum>
std::shared_ptr<ZV::Widget> OptionDropDown(const char* Label, TEnum* Value, const EnumItems& Items,
                                           UZVAddBoxPrimitiveTool* Tool)
{
    return EnumDropDown(Label, Value, Items, {}).SetOnValueChanged([Tool]() { Tool->NotifySettingsModified(); }).Get();
}
} // namespace

void UZVAddBoxPrimitiveToolUI::Initialize(UZVAddBoxPrimitiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    // A null tool and settings of another type both end as a null Box, so one check covers them.
    auto* Box = Tool ? Cast<UProceduralBoxToolProperties>(Tool->ShapeSettings.Get()) : nullptr;
    if (!Panel || !Box)
        return;
    Panel->AddSection("Box Settings");
    // The box puts Depth on X and Width on Y: each row edits the extent its axis label names.
    Panel->AddWidget(SizeSlider("X Width", &Box->Depth, Tool));
    // As an example, 200 in this row sets Box->Width, and the generated box then runs from -100 to
    // 100 on Y.
    Panel->AddWidget(SizeSlider("Y Depth", &Box->Width, Tool));
    Panel->AddWidget(SizeSlider("Z Height", &Box->Height, Tool));
    Panel->AddWidget(StepsSlider("X Steps", &Box->DepthSubdivisions, Tool));
    Panel->AddWidget(StepsSlider("Y Steps", &Box->WidthSubdivisions, Tool));
    Panel->AddWidget(StepsSlider("Z Steps", &Box->HeightSubdivisions, Tool));
    // Item numbers stand for the enum's own values, here and in the two lists below, so a
    // renumbered enum needs the same change in these lists.
    Panel->AddWidget(OptionDropDown("Pivot", &Box->PivotLocation, {{0, "Base"}, {1, "Center"}, {2, "Top"}}, Tool));
    Panel->AddWidget(
        OptionDropDown("Group Mode", &Box->PolygroupMode, {{0, "Single"}, {1, "Per Face"}, {2, "Per Quad"}}, Tool));
    Panel->AddWidget(
        OptionDropDown("Placement", &Box->TargetSurface, {{0, "On Ground"}, {1, "On Scene"}, {2, "At Origin"}}, Tool));
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
