// Drawers of the buttons and the button sets.

#include "FrameworkUI/WidgetDrawers.h"

#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/DeferredWidgetEdit.h"
#include "ZorvaneUI/EnumWidgets.h"

#include "imgui.h"

#include <algorithm>

namespace
{
// Draws single buttons and rows of buttons with ImGui and turns clicks into queued edits. A drawer
// reads the widget's state, draws from it, and appends any change to the action list instead of
// applying it, so the state it drew from is not altered by its own clicks. The two set drawers
// share the row start, the layout and the item tooltips, and ask the layout for a size once per
// button, directly before drawing it. Every style, ID or disabled scope that is pushed is popped
// under the same condition.
const ImVec4 ActiveButtonColor(0.2f, 0.8f, 0.4f, 1.0f);

// Decides two things for a set: whether its label row is begun, and whether its buttons share one
// line in equal widths.
bool HasHiddenLabel(const ZV::Widget& Widget)
{
    return (Widget.GetFlags() & ZV::Widget::HideLabel) != 0;
}

// Lays out a set's buttons: all of equal width on one line when the set hides its label, otherwise
// flowing onto new lines when the next would not fit.
class ButtonSetLayout
{
public:
    ButtonSetLayout(bool bEqualWidths, int ButtonCount)
        : Available(ImGui::GetContentRegionAvail().x)
        , Spacing(ImGui::GetStyle().ItemSpacing.x)
    {
        if (bEqualWidths && ButtonCount > 0)
        {
            // The gaps are taken off before dividing: 320 pixels with a spacing of 10 and three
            // buttons give (320 - 20) / 3 = 100 each.
            const float Width = (Available - static_cast<float>(ButtonCount - 1) * Spacing) / static_cast<float>(ButtonCount);
            // A zero width is reserved as the sign for flowing layout, which Next tests for; ImGui
            // itself takes zero as "fit the label".
            if (Width != 0.0f)
                Size = ImVec2(Width, 0.0f);
        }
    }

    // Places the cursor for the next button and returns its size.
    ImVec2 Next(const char* Label)
    {
        // The first button never calls SameLine, which would attach it to whatever was drawn
        // before the set.
        const bool bFirst = Count++ == 0;
        if (Size.x != 0.0f)
        {
            if (!bFirst)
                ImGui::SameLine();
            return Size;
        }
        // Predicts the width ImGui will give an auto-sized button: the text plus padding on both
        // sides. The true argument leaves out anything after "##", which is not displayed.
        const float Width = 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::CalcTextSize(Label, nullptr, true).x;
        // With 200 available, a spacing of 8 and widths 90, 90 and 60, the second button ends at
        // 188 and fits, while the third would end at 256 and starts a new line.
        if (!bFirst && Running + Spacing + Width <= Available)
        {
            ImGui::SameLine();
            Running += Spacing + Width;
        }
        else
        {
            // ImGui moves to a new line by default, so only the running width needs restarting. A
            // button wider than the whole line also lands here and gets its own line.
            Running = Width;
        }
        return Size;
    }

private:
    float Available;
    float Spacing;
    ImVec2 Size{0.0f, 0.0f};
    float Running = 0.0f;
    int Count = 0;
};

void BeginSetRow(ZV::Widget& Widget, std::string& Label, const DrawWidgetState& State)
{
    // Without a label the set's own tooltip is skipped too, leaving just those of the items.
    if (HasHiddenLabel(Widget))
        return;
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
}

void ShowItemTooltip(const std::string& Tooltip)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format. The tooltip
    // belongs to the last item drawn, so this must directly follow the button.
    if (!Tooltip.empty())
        ImGui::SetItemTooltip("%s", Tooltip.c_str());
}
} // namespace

void DrawEnumButtonSet(ZV::EnumButtonSet& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginSetRow(Widget, Label, State);
    const int Current = Widget.GetValue();
    const int Count = Widget.GetItemCount();
    ButtonSetLayout Layout(HasHiddenLabel(Widget), Count);
    // Starting from the current value means a click on the active button queues no edit.
    int Chosen = Current;
    // Separates this set's item indexes from those of other sets, as each set numbers its buttons
    // from 0.
    ImGui::PushID(Label.c_str());
    for (int Index = 0; Index < Count; ++Index)
    {
        const std::string ItemLabel = Widget.GetItem(Index).Label;
        const ImVec2 Size = Layout.Next(ItemLabel.c_str());
        // A value outside the item range matches no index, so no button is highlighted.
        const bool bCurrent = Index == Current;
        if (bCurrent)
            ImGui::PushStyleColor(ImGuiCol_Button, ActiveButtonColor);
        // The index as ID keeps two items with the same label apart.
        ImGui::PushID(Index);
        if (ImGui::Button(ItemLabel.c_str(), Size))
            Chosen = Index;
        ImGui::PopID();
        if (bCurrent)
            ImGui::PopStyleColor();
        ShowItemTooltip(Widget.GetItemTooltip(Index));
    }
    ImGui::PopID();
    if (Chosen != Current)
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [Chosen](ZV::EnumButtonSet& W) { W.SetValue(Chosen); }));
    EndLabelledWidgetRow();
}

void DrawToggleButtonSet(ZV::ToggleButtonSet& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginSetRow(Widget, Label, State);
    const int Count = Widget.GetItemCount();
    ButtonSetLayout Layout(HasHiddenLabel(Widget), Count);
    ImGui::PushID(Label.c_str());
    for (int Index = 0; Index < Count; ++Index)
    {
        const std::string& ItemLabel = Widget.GetItemLabel(Index);
        const ImVec2 Size = Layout.Next(ItemLabel.c_str());
        const bool bOn = Widget.GetItemValue(Index);
        const bool bDisabled = !Widget.IsItemEnabled(Index);
        // ImGui ignores clicks inside a disabled scope, so the branch below cannot queue an edit
        // for such an item. The scope opens before the colour push and closes after its pop,
        // keeping the nesting in order.
        if (bDisabled)
            ImGui::BeginDisabled(true);
        if (bOn)
            ImGui::PushStyleColor(ImGuiCol_Button, ActiveButtonColor);
        ImGui::PushID(Index);
        if (ImGui::Button(ItemLabel.c_str(), Size))
        {
            // The new value is fixed at the click from the state that was drawn, so the edit sets
            // a definite value rather than flipping whatever it finds later.
            ActionList.Actions.push_back(
                ZV::DeferWidgetEdit(Widget, [Index, bOn](ZV::ToggleButtonSet& W) { W.SetItemValue(Index, !bOn); }));
        }
        ImGui::PopID();
        if (bOn)
            ImGui::PopStyleColor();
        if (bDisabled)
            ImGui::EndDisabled();
        ShowItemTooltip(Widget.GetItemTooltip(Index));
    }
    ImGui::PopID();
    EndLabelledWidgetRow();
}

void DrawActionButton(ZV::ActionButton& Widget, UIActionList& ActionList, const DrawWidgetState&)
{
    ZV::Vector4<float> Tint;
    // The tint callback is optional and may decline by returning false; the colour is used only
    // when it returned true.
    const bool bTinted = Widget.Tint && Widget.Tint(Tint);
    if (bTinted)
    {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(Tint.x, Tint.y, Tint.z, Tint.w));
        // Hovering brightens by 15 percent, capped at 1: 0.4 becomes 0.46, while 0.9 would reach
        // 1.035 and becomes 1. Pressing darkens by 15 percent, and alpha stays the same in both.
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(std::min(Tint.x * 1.15f, 1.0f), std::min(Tint.y * 1.15f, 1.0f),
                                                             std::min(Tint.z * 1.15f, 1.0f), Tint.w));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(Tint.x * 0.85f, Tint.y * 0.85f, Tint.z * 0.85f, Tint.w));
    }
    // A width of -1 stretches the button to the right edge of the content region. Execute is only
    // queued here, not called during the draw.
    if (ImGui::Button(Widget.GetLabel().c_str(), ImVec2(-1.0f, 0.0f)))
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [](ZV::ActionButton& W) { W.Execute(); }));
    // The count must match the three colours pushed above.
    if (bTinted)
        ImGui::PopStyleColor(3);
    DrawWidgetTooltip(Widget);
}

void DrawToggleButton(ZV::ToggleButton& Widget, UIActionList& ActionList, const DrawWidgetState&)
{
    // Read once, so the push, the pop and the queued value all agree.
    const bool bOn = Widget.GetValue();
    if (bOn)
        ImGui::PushStyleColor(ImGuiCol_Button, ActiveButtonColor);
    if (ImGui::Button(Widget.GetLabel().c_str(), ImVec2(-1.0f, 0.0f)))
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [bOn](ZV::ToggleButton& W) { W.SetValue(!bOn); }));
    if (bOn)
        ImGui::PopStyleColor();
    // Has to stay after the button, since the tooltip is meant for the item just drawn.
    DrawWidgetTooltip(Widget);
}
