// Drawers of the text widgets: the text editor, the read-only view and the prompt editor.

#include "FrameworkUI/WidgetDrawers.h"

#include "ZorvaneUI/DeferredWidgetEdit.h"
#include "ZorvaneUI/TextWidgets.h"
#include "ZorvaneUI/Utf8Text.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t TextBufferSize = 1023;
constexpr size_t PromptBufferSize = 2048;

// The prompt editor: one can be open at a time, so one buffer serves them all.
char GPromptEditBuffer[PromptBufferSize] = {};
// Asks the editor to take the keyboard, with its whole text selected, when it next draws.
bool GPromptFocusRequest = false;

// The text field left with Escape. Dear ImGui reports such a field as deactivated after an edit
// (with its text reverted), one frame after the key; that must not commit.
ImGuiID GAbandonedTextField = 0;

// The text of the field being edited, as of the last frame it drew while active. A click on a widget drawn
// earlier in the frame ends the edit before the field draws again, and Dear ImGui then never writes
// the edit back into the buffer (which is refilled from the widget's value every frame): the edit
// is committed from here. One field is active at a time, so one copy serves them all.
ImGuiID GEditedTextField = 0;
char GEditedText[TextBufferSize] = {};

// Draws the field and tells whether it was left after an edit that is to be kept; Buffer then holds
// the text to keep.
bool DrawTextField(const std::string& Label, char* Buffer, bool bMultiline)
{
    const ImGuiID Field = ImGui::GetID(Label.c_str());
    const bool bWasActive = ImGui::GetActiveID() == Field;
    const ImGuiInputTextFlags Flags = ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue;
    if (bMultiline)
        ImGui::InputTextMultiline(Label.c_str(), Buffer, TextBufferSize, ImVec2(-1.0f, ImGui::GetFontSize() * 4.5f), Flags);
    else
        ImGui::InputText(Label.c_str(), Buffer, TextBufferSize, Flags);
    if (bWasActive && ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        GAbandonedTextField = Field;
    else if (ImGui::IsItemActivated() && GAbandonedTextField == Field)
        GAbandonedTextField = 0;
    if (bWasActive || ImGui::IsItemActive())
    {
        GEditedTextField = Field;
        std::memcpy(GEditedText, Buffer, TextBufferSize);
    }
    if (!ImGui::IsItemDeactivatedAfterEdit())
        return false;
    if (GAbandonedTextField == Field)
    {
        GAbandonedTextField = 0;
        return false;
    }
    if (!bWasActive && GEditedTextField == Field)
        std::memcpy(Buffer, GEditedText, TextBufferSize);
    GEditedTextField = 0;
    return true;
}

bool HasHiddenLabel(const ZV::Widget& Widget)
{
    return (Widget.GetFlags() & ZV::Widget::HideLabel) != 0;
}

void QueueTextEdit(ZV::TextEntry& Widget, UIActionList& ActionList, const char* Text)
{
    ActionList.Actions.push_back(
        ZV::DeferWidgetEdit(Widget, [Value = std::string(Text)](ZV::TextEntry& W) { W.SetValue(Value); }));
}

// Selects the whole text of the editor that just became active, once.
void SelectWholePromptOnOpen()
{
    if (!GPromptFocusRequest)
        return;
    ImGuiInputTextState* TextState = ImGui::GetInputTextState(ImGui::GetItemID());
    if (!TextState || ImGui::GetActiveID() != ImGui::GetItemID())
        return;
    TextState->SelectAll();
    TextState->CursorFollow = true;
    GPromptFocusRequest = false;
}

// The preview box: a framed button showing the start of the text. True when clicked.
bool DrawPromptPreview(const char* Text, const ImVec2& Size)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    const ImVec2 Min = ImGui::GetCursorScreenPos();
    const ImVec2 Max(Min.x + Size.x, Min.y + Size.y);
    const bool bPressed = ImGui::InvisibleButton("##preview", Size);
    const bool bHovered = ImGui::IsItemHovered();
    ImDrawList* DrawList = ImGui::GetWindowDrawList();
    DrawList->AddRectFilled(Min, Max, ImGui::GetColorU32(bHovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                            Style.FrameRounding);
    DrawList->AddRect(Min, Max, ImGui::GetColorU32(ImGuiCol_Border), Style.FrameRounding, 0, 1.0f);
    DrawList->PushClipRect(Min, Max, true);
    const float WrapWidth = std::max(Size.x - 2.0f * Style.FramePadding.x, 1.0f);
    DrawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                      ImVec2(Min.x + Style.FramePadding.x, Min.y + Style.FramePadding.y),
                      ImGui::GetColorU32(ImGuiCol_Text), Text, nullptr, WrapWidth);
    DrawList->PopClipRect();
    return bPressed;
}

void DrawPromptPopup(ZV::PromptEntry& Widget, UIActionList& ActionList, float BoxWidth)
{
    if (!ImGui::BeginPopup("##edit_popup"))
        return;
    const ImGuiStyle& Style = ImGui::GetStyle();
    if (GPromptFocusRequest)
        ImGui::SetKeyboardFocusHere(0);
    const ImVec2 EditorSize(std::max(3.0f * BoxWidth, 960.0f), 2.0f * Style.FramePadding.y + 8.0f * ImGui::GetFontSize());
    const bool bEntered = ImGui::InputTextMultiline(
        "##edit", GPromptEditBuffer, PromptBufferSize, EditorSize,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CtrlEnterForNewLine |
            ImGuiInputTextFlags_NoHorizontalScroll);
    SelectWholePromptOnOpen();
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false))
    {
        ImGui::CloseCurrentPopup();
    }
    else if (bEntered || ImGui::IsItemDeactivatedAfterEdit())
    {
        QueueTextEdit(Widget, ActionList, GPromptEditBuffer);
        if (bEntered)
            ImGui::CloseCurrentPopup();
    }
    ImGui::TextDisabled("Enter or Click to commit  -  Ctrl+Enter for newline  -  Esc to cancel");
    ImGui::EndPopup();
}
} // namespace

void DrawTextEntry(ZV::TextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    if (HasHiddenLabel(Widget))
    {
        Label.insert(0, "##");
    }
    else
    {
        BeginLabelledWidgetRow(Label, State);
        DrawWidgetTooltip(Widget);
    }
    char Buffer[TextBufferSize];
    ZV::CopyUtf8Truncated(Widget.GetValue(), Buffer, TextBufferSize);
    if (DrawTextField(Label, Buffer, Widget.Multiline))
        QueueTextEdit(Widget, ActionList, Buffer);
    EndLabelledWidgetRow();
}

void DrawTextView(ZV::TextView& Widget, UIActionList&, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    const bool bHideLabel = HasHiddenLabel(Widget);
    if (!bHideLabel)
    {
        BeginLabelledWidgetRow(Label, State);
        DrawWidgetTooltip(Widget);
    }
    char Buffer[TextBufferSize];
    ZV::CopyUtf8Truncated(Widget.GetValue(), Buffer, TextBufferSize);
    if (Widget.Multiline)
    {
        ImGui::InputTextMultiline(Label.c_str(), Buffer, TextBufferSize, ImVec2(-1.0f, ImGui::GetFontSize() * 4.5f),
                                  ImGuiInputTextFlags_ReadOnly);
    }
    else
    {
        ImGui::TextUnformatted(Buffer);
    }
    if (bHideLabel)
        DrawWidgetTooltip(Widget);
    EndLabelledWidgetRow();
}

void DrawPromptEntry(ZV::PromptEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    if (HasHiddenLabel(Widget))
    {
        Label.insert(0, "##");
    }
    else
    {
        BeginLabelledWidgetRow(Label, State);
        DrawWidgetTooltip(Widget);
    }
    const std::string Value = Widget.GetValue();
    char Preview[TextBufferSize];
    ZV::CopyUtf8Truncated(Value, Preview, TextBufferSize);
    const ImGuiStyle& Style = ImGui::GetStyle();
    const ImVec2 BoxSize(std::max(ImGui::GetContentRegionAvail().x, 1.0f),
                         2.0f * Style.FramePadding.y + 3.0f * ImGui::GetFontSize());
    ImGui::PushID(Label.c_str());
    if (DrawPromptPreview(Preview, BoxSize))
    {
        // From the value, not the shorter preview: a prompt longer than the preview would lose its tail.
        ZV::CopyUtf8Truncated(Value, GPromptEditBuffer, PromptBufferSize);
        GPromptFocusRequest = true;
        ImGui::OpenPopup("##edit_popup");
    }
    DrawPromptPopup(Widget, ActionList, BoxSize.x);
    ImGui::PopID();
    EndLabelledWidgetRow();
}
