/*
 * Routes widgets to the code that draws them. DrawTopLevelWidget picks a window drawer by kind;
 * DrawWidgetRow spreads widgets over columns and passes each to DrawWidget, which applies the
 * disabled state and dispatches on the kind. Drawers receive a UIActionList in which edits wait
 * until RunAll executes them, so a widget need not change while it is being drawn. The label
 * helpers share GLabelRowOpen: a drawer calls BeginLabelledWidgetRow before its control and
 * EndLabelledWidgetRow after it, and label rows must not nest because there is just one flag.
 */
#include "FrameworkUI/ImGuiWidgetView.h"

#include "FrameworkUI/PanelWindows.h"
#include "FrameworkUI/WidgetDrawers.h"
#include "Logging/Log.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/HotkeyTable.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"
#include "ZorvaneUI/Toolbar.h"

#include "imgui.h"

#include <cstdio>

BEGIN_OBJECT_CLASS(UImGuiWidgetView, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using ZV::WidgetKind;

namespace
{
// Set while a value drawer's label table is open, so that the tooltip restores the control width
// and the drawer knows to end the table.
bool GLabelRowOpen = false;
// Escape goes to one capturing custom widget per frame, however many of them are drawn.
int GLastEscapeFrame = -1;

void DrawCustomWidget(ZV::CustomWidget& Widget)
{
    if (Widget.CapturesKeyboard())
    {
        // The request covers only the next frame, so it is renewed on every draw for as long as
        // the widget captures.
        ImGui::SetNextFrameWantCaptureKeyboard(true);
        const int Frame = ImGui::GetFrameCount();
        // A key press stays visible for the whole frame. Recording the frame number lets the first
        // capturing widget drawn take Escape and makes later ones skip it; passing false ignores
        // key repeat, so holding the key counts once.
        if (Frame != GLastEscapeFrame && ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        {
            GLastEscapeFrame = Frame;
            Widget.OnEscape();
        }
    }
    Widget.Draw();
}

// The casts are unchecked and rely on GetKind matching the object's real type, so a new kind needs
// a case with the right class here. Window kinds such as Toolbar have no case and end in the
// default warning. A spacer of 2 lines with a 16-pixel font reserves 32 pixels.
void DrawWidgetOfKind(ZV::Widget& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    switch (Widget.GetKind())
    {
    case WidgetKind::Checkbox: DrawCheckBox(static_cast<ZV::Checkbox&>(Widget), ActionList, State); break;
    case WidgetKind::RealSlider: DrawRealSlider(static_cast<ZV::RealSlider&>(Widget), ActionList, State); break;
    case WidgetKind::IntSlider: DrawIntSlider(static_cast<ZV::IntSlider&>(Widget), ActionList, State); break;
    case WidgetKind::EnumComboSelector:
        DrawEnumComboSelector(static_cast<ZV::EnumComboSelector&>(Widget), ActionList, State);
        break;
    case WidgetKind::EnumButtonSet:
        DrawEnumButtonSet(static_cast<ZV::EnumButtonSet&>(Widget), ActionList, State);
        break;
    case WidgetKind::TextEntry: DrawTextEntry(static_cast<ZV::TextEntry&>(Widget), ActionList, State); break;
    case WidgetKind::RealTextEntry:
        DrawRealTextEntry(static_cast<ZV::RealTextEntry&>(Widget), ActionList, State);
        break;
    case WidgetKind::IntTextEntry:
        DrawIntTextEntry(static_cast<ZV::IntTextEntry&>(Widget), ActionList, State);
        break;
    case WidgetKind::PromptEntry: DrawPromptEntry(static_cast<ZV::PromptEntry&>(Widget), ActionList, State); break;
    case WidgetKind::TextView: DrawTextView(static_cast<ZV::TextView&>(Widget), ActionList, State); break;
    case WidgetKind::ColorPicker: DrawColorPicker(static_cast<ZV::ColorPicker&>(Widget), ActionList, State); break;
    case WidgetKind::ActionButton:
        DrawActionButton(static_cast<ZV::ActionButton&>(Widget), ActionList, State);
        break;
    case WidgetKind::ToggleButton:
        DrawToggleButton(static_cast<ZV::ToggleButton&>(Widget), ActionList, State);
        break;
    case WidgetKind::ToggleButtonSet:
        DrawToggleButtonSet(static_cast<ZV::ToggleButtonSet&>(Widget), ActionList, State);
        break;
    case WidgetKind::Spacer:
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetFontSize() * static_cast<ZV::Spacer&>(Widget).HeightInLines));
        break;
    case WidgetKind::Separator: ImGui::Separator(); break;
    case WidgetKind::Custom: DrawCustomWidget(static_cast<ZV::CustomWidget&>(Widget)); break;
    default:
        UE_LOG(LogTemp, Warning, "[DrawWidget] - unknown widget type %d", static_cast<int>(Widget.GetKind()));
        break;
    }
}

bool IsDrawable(const std::shared_ptr<ZV::Widget>& Widget)
{
    return Widget && Widget->ShouldDraw();
}
} // namespace

void UIActionList::RunAll()
{
    // By index: an action may queue a follow-up edit, which then runs in this same pass.
    for (size_t Index = 0; Index < Actions.size(); ++Index)
    {
        // Moved into a local before the call, because an action that queues another can make the
        // list relocate its elements while this one is still running.
        std::function<void()> Action = std::move(Actions[Index]);
        if (Action)
            Action();
    }
    Actions.clear();
}

// Null entries, null widgets and widgets that should not draw are skipped silently; an unsupported
// kind logs a warning on each call.
void DrawTopLevelWidget(const std::shared_ptr<ZV::RootWidgetListEntry>& Entry, UIActionList& ActionList)
{
    if (!Entry || !Entry->Widget)
        return;
    // Copies of the entry and its widget: an action run inside the window may drop either from the list.
    const std::shared_ptr<ZV::RootWidgetListEntry> HeldEntry = Entry;
    const std::shared_ptr<ZV::Widget> Widget = HeldEntry->Widget;
    if (!Widget->ShouldDraw())
        return;
    switch (Widget->GetKind())
    {
    case WidgetKind::ControlPanel:
        DrawControlPanel(static_cast<ZV::ControlPanel&>(*Widget), HeldEntry->Placement, ActionList);
        break;
    case WidgetKind::Toolbar: DrawToolbar(static_cast<ZV::Toolbar&>(*Widget), HeldEntry->Placement, ActionList); break;
    case WidgetKind::HotkeyTable:
        DrawHotkeyTable(static_cast<ZV::HotkeyTable&>(*Widget), HeldEntry->Placement, ActionList);
        break;
    default: UE_LOG(LogTemp, Warning, "[UImGuiWidgetView] - unknown top-level widget type"); break;
    }
}

void DrawWidget(ZV::Widget& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    // Kept in a local so that BeginDisabled and EndDisabled stay paired even if drawing changes
    // the widget's enabled state.
    const bool bDisabled = !Widget.IsEnabled();
    if (bDisabled)
        ImGui::BeginDisabled(true);
    DrawWidgetOfKind(Widget, ActionList, State);
    if (bDisabled)
        ImGui::EndDisabled();
}

void DrawWidgetRow(std::span<const std::shared_ptr<ZV::Widget>> Row, UIActionList& ActionList,
                   const DrawWidgetState& State)
{
    // A lone widget needs no table and gets the full width.
    if (Row.size() == 1)
    {
        if (IsDrawable(Row[0]))
            DrawWidget(*Row[0], ActionList, State);
        return;
    }
    // Counted first because the table needs its column count up front, and ImGui asserts on zero
    // columns. Three widgets with one hidden give two equal columns; an empty row returns below.
    int DrawableCount = 0;
    for (const std::shared_ptr<ZV::Widget>& Widget : Row)
        DrawableCount += IsDrawable(Widget) ? 1 : 0;
    if (DrawableCount == 0)
        return;
    if (!ImGui::BeginTable("row_table", DrawableCount,
                           ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoBordersInBody))
        return;
    ImGui::TableNextRow();
    for (const std::shared_ptr<ZV::Widget>& Widget : Row)
    {
        if (!IsDrawable(Widget))
            continue;
        ImGui::TableNextColumn();
        DrawWidget(*Widget, ActionList, State);
    }
    ImGui::EndTable();
}

// Label is both input and output. When the table opens, "Speed" is drawn in the left column and
// then becomes "##Speed", so the control keeps an id but shows no label of its own. Without a
// label column, or if the table does not begin, Label stays unchanged and the control draws it
// itself.
void BeginLabelledWidgetRow(std::string& Label, const DrawWidgetState& State)
{
    if (!State.UseLabelColumn)
        return;
    // A fixed buffer: this runs for every value widget every frame and should not allocate.
    char TableName[256];
    std::snprintf(TableName, sizeof(TableName), "%s_table", Label.c_str());
    if (!ImGui::BeginTable(TableName, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoBordersInBody))
        return;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, static_cast<float>(State.LabelColumnWidth));
    ImGui::TableSetupColumn("widget", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(Label.c_str());
    ImGui::TableSetColumnIndex(1);
    // Applies to the next item only, so the control must follow directly; -1 stretches it to the
    // column's right edge.
    ImGui::SetNextItemWidth(-1.0f);
    GLabelRowOpen = true;
    Label.insert(0, "##");
}

// Does nothing when no label table is open, so drawers can call it unconditionally, even for
// widgets with hidden labels.
void EndLabelledWidgetRow()
{
    if (!GLabelRowOpen)
        return;
    ImGui::EndTable();
    GLabelRowOpen = false;
}

bool IsLabelRowOpen()
{
    return GLabelRowOpen;
}

// Attaches to the last item submitted, so the place of the call decides what must be hovered:
// after BeginLabelledWidgetRow has opened its table, that is the label text, not the control.
void DrawWidgetTooltip(ZV::Widget& Widget)
{
    if (Widget.Tooltip.empty() || !ImGui::BeginItemTooltip())
        return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted(Widget.Tooltip.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    // The tooltip window took the width meant for the control.
    if (GLabelRowOpen)
        ImGui::SetNextItemWidth(-1.0f);
}
