// Drawers of the number, bool and drop-down widgets.

#include "FrameworkUI/WidgetDrawers.h"

#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/DeferredWidgetEdit.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include "imgui.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace
{
// Dear ImGui's int sliders take ranges of at most half the int range; the default range of an int
// source is the whole range.
constexpr int SliderIntLimit = INT_MAX / 2;

constexpr ImGuiInputTextFlags NumberEntryFlags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll;

// The number typed into a number entry: an empty or blank field counts as 0; text that is not a
// number gives nothing, so the value is kept.
template <class Number>
std::optional<Number> ParseEnteredNumber(const char* Text)
{
    std::string_view Rest(Text);
    while (!Rest.empty() && (Rest.front() == ' ' || Rest.front() == '\t'))
        Rest.remove_prefix(1);
    while (!Rest.empty() && (Rest.back() == ' ' || Rest.back() == '\t'))
        Rest.remove_suffix(1);
    if (Rest.empty())
        return Number(0);
    if (Rest.front() == '+')
        Rest.remove_prefix(1);
    Number Value{};
    const std::from_chars_result Result = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Value);
    if (Result.ec != std::errc())
        return std::nullopt;
    std::string_view Tail(Result.ptr, static_cast<size_t>(Rest.data() + Rest.size() - Result.ptr));
    // An integer entry takes the integer part of a decimal ("12.5" gives 12), as Dear ImGui's own
    // integer input does, instead of refusing it and silently keeping the old value.
    if constexpr (std::is_integral_v<Number>)
    {
        if (!Tail.empty() && Tail.front() == '.' &&
            Tail.find_first_not_of("0123456789", 1) == std::string_view::npos)
            Tail = std::string_view();
    }
    if (!Tail.empty())
        return std::nullopt;
    return Value;
}

// A number entry: the value formatted as text, edited by Dear ImGui, parsed on Enter.
template <class Number>
std::optional<Number> DrawNumberEntry(const std::string& Label, Number Value, const char* Format,
                                      ImGuiInputTextFlags CharacterFilter)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), Format, Value);
    if (!ImGui::InputText(Label.c_str(), Buffer, sizeof(Buffer), NumberEntryFlags | CharacterFilter))
        return std::nullopt;
    return ParseEnteredNumber<Number>(Buffer);
}
} // namespace

void DrawCheckBox(ZV::Checkbox& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    bool Value = Widget.GetValue();
    if (ImGui::Checkbox(Label.c_str(), &Value))
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [Value](ZV::Checkbox& W) { W.SetValue(Value); }));
    EndLabelledWidgetRow();
}

void DrawRealSlider(ZV::RealSlider& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    double Value = Widget.GetValue();
    const ZV::Vector2<double> Range = Widget.GetSoftRange();
    if (ImGui::SliderScalar(Label.c_str(), ImGuiDataType_Double, &Value, &Range.x, &Range.y, "%.3f", 0))
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [Value](ZV::RealSlider& W) { W.SetValue(Value); }));
    EndLabelledWidgetRow();
}

void DrawIntSlider(ZV::IntSlider& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    int Value = Widget.GetValue();
    const ZV::IntVector2 Range = Widget.GetSoftRange();
    const int Min = std::clamp(Range.x, -SliderIntLimit, SliderIntLimit);
    const int Max = std::clamp(Range.y, -SliderIntLimit, SliderIntLimit);
    if (ImGui::SliderInt(Label.c_str(), &Value, Min, Max, "%d", 0))
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [Value](ZV::IntSlider& W) { W.SetValue(Value); }));
    EndLabelledWidgetRow();
}

void DrawRealTextEntry(ZV::RealTextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    if (const std::optional<double> Value =
            DrawNumberEntry<double>(Label, Widget.GetValue(), "%.8f", ImGuiInputTextFlags_CharsScientific))
    {
        ActionList.Actions.push_back(
            ZV::DeferWidgetEdit(Widget, [Entered = *Value](ZV::RealTextEntry& W) { W.SetValue(Entered); }));
    }
    EndLabelledWidgetRow();
}

void DrawIntTextEntry(ZV::IntTextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    if (const std::optional<int> Value =
            DrawNumberEntry<int>(Label, Widget.GetValue(), "%d", ImGuiInputTextFlags_CharsDecimal))
    {
        ActionList.Actions.push_back(
            ZV::DeferWidgetEdit(Widget, [Entered = *Value](ZV::IntTextEntry& W) { W.SetValue(Entered); }));
    }
    EndLabelledWidgetRow();
}

void DrawEnumComboSelector(ZV::EnumComboSelector& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    const bool bHideLabel = (Widget.GetFlags() & ZV::Widget::HideLabel) != 0;
    if (bHideLabel)
    {
        Label.insert(0, "##");
        ImGui::SetNextItemWidth(-1.0f);
    }
    else
    {
        BeginLabelledWidgetRow(Label, State);
        DrawWidgetTooltip(Widget);
    }
    const int Current = Widget.GetValue();
    const bool bCurrentListed = Current >= 0 && Current < Widget.GetItemCount();
    const std::string Preview = bCurrentListed ? Widget.GetItem(Current).Label : std::string();
    int Chosen = Current;
    if (ImGui::BeginCombo(Label.c_str(), Preview.c_str(), 0))
    {
        for (int Index = 0; Index < Widget.GetItemCount(); ++Index)
        {
            if (ImGui::Selectable(Widget.GetItem(Index).Label.c_str(), Index == Current))
                Chosen = Index;
            if (Index == Current)
                ImGui::SetItemDefaultFocus();
        }
        // Keyboard navigation is off, so Dear ImGui leaves Escape to us: it closes the list, and
        // nothing else (the open popup keeps it from the shortcuts and the active tool).
        if (ImGui::IsKeyPressed(ImGuiKey_Escape, false))
            ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    if (bHideLabel)
        DrawWidgetTooltip(Widget);
    if (Chosen != Current)
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [Chosen](ZV::EnumComboSelector& W) { W.SetValue(Chosen); }));
    EndLabelledWidgetRow();
}
