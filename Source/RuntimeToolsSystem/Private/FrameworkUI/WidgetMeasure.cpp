// Measuring widgets for the layout of control panels and toolbars, before they are drawn.

#include "FrameworkUI/ImGuiWidgetView.h"

#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include "imgui.h"

using ZV::WidgetKind;

namespace
{
// The label of the kinds whose labels form the label column; null for the others.
const std::string* FindColumnLabel(ZV::Widget& Widget)
{
    // The casts rely on GetKind matching the object's real class. Both enum kinds go through their
    // common base.
    switch (Widget.GetKind())
    {
    case WidgetKind::Checkbox: return &static_cast<ZV::Checkbox&>(Widget).GetLabel();
    case WidgetKind::RealSlider: return &static_cast<ZV::RealSlider&>(Widget).GetLabel();
    case WidgetKind::IntSlider: return &static_cast<ZV::IntSlider&>(Widget).GetLabel();
    case WidgetKind::EnumComboSelector:
    case WidgetKind::EnumButtonSet: return &static_cast<ZV::EnumValueWidget&>(Widget).GetLabel();
    case WidgetKind::RealTextEntry: return &static_cast<ZV::RealTextEntry&>(Widget).GetLabel();
    case WidgetKind::ColorPicker: return &static_cast<ZV::ColorPicker&>(Widget).GetLabel();
    case WidgetKind::ActionButton: return &static_cast<ZV::ActionButton&>(Widget).GetLabel();
    case WidgetKind::ToggleButton: return &static_cast<ZV::ToggleButton&>(Widget).GetLabel();
    case WidgetKind::ToggleButtonSet: return &static_cast<ZV::ToggleButtonSet&>(Widget).GetLabel();
    default: return nullptr;
    }
}
} // namespace

float MeasureWidgetLabel(ZV::Widget& Widget)
{
    const std::string* Label = FindColumnLabel(Widget);
    // A missing label and an empty one both measure 0, so callers need not tell them apart.
    if (!Label || Label->empty())
        return 0.0f;
    // Passing false counts text after "##" as well, and -1 turns wrapping off, so the result is
    // the width of the unwrapped label.
    return ImGui::CalcTextSize(Label->c_str(), nullptr, false, -1.0f).x;
}

// Estimates the width from style metrics, each cut to whole pixels before adding. With frame
// height 19, inner spacing 4, frame padding 4 and a label 50 wide, a checkbox takes 4 + 19 + 50 =
// 73, a slider 4 + 6 * 19 + 50 = 168 and an action button 16 + 50 = 66. LabelWidth is not written
// for kinds in the default case, so the caller must initialise it.
float MeasureWidgetWidth(ZV::Widget& Widget, float& LabelWidth)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    const int FrameHeight = static_cast<int>(ImGui::GetFrameHeight());
    const int Label = static_cast<int>(MeasureWidgetLabel(Widget));
    const int InnerSpacing = static_cast<int>(Style.ItemInnerSpacing.x);
    switch (Widget.GetKind())
    {
    case WidgetKind::Checkbox:
        LabelWidth = static_cast<float>(Label);
        return static_cast<float>(InnerSpacing + FrameHeight + Label);
    case WidgetKind::RealSlider:
    case WidgetKind::IntSlider:
    case WidgetKind::EnumComboSelector:
    case WidgetKind::EnumButtonSet:
    case WidgetKind::RealTextEntry:
    case WidgetKind::ColorPicker:
    case WidgetKind::ToggleButtonSet:
    // A custom widget has no column label, so Label is 0 here and the width is the spacing plus
    // six frame heights.
    case WidgetKind::Custom:
        LabelWidth = static_cast<float>(Label);
        return static_cast<float>(InnerSpacing + 6 * FrameHeight + Label);
    case WidgetKind::ActionButton:
    case WidgetKind::ToggleButton:
        // Buttons claim no room in the label column; their text counts towards the returned width
        // alone.
        LabelWidth = 0.0f;
        return static_cast<float>(static_cast<int>(4.0f * Style.FramePadding.x) + Label);
    default: return static_cast<float>(InnerSpacing + Label);
    }
}
