// The window of a hotkey table: one two-column table per section and named group.

#include "FrameworkUI/PanelWindows.h"

#include "ZorvaneUI/HotkeyTable.h"
#include "ZorvaneUI/Utf8Text.h"

#include "imgui.h"

#include <cstdio>

namespace
{
// Draws a hotkey table as a window of its own. DrawHotkeyTable settles the window's room, position
// and size limits, opens it, and lets Table.ForEach feed sections, groups and rows to a
// HotkeyTableWalk. The walk keeps at most one ImGui table open: a section or group closes the
// current one, draws its heading and opens the next, and rows land in whichever is open.
constexpr ImGuiTableFlags HotkeyTableFlags = ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_BordersInnerV;

// The walk of the table: which table is open, so rows meant for a table that did not begin are skipped.
struct HotkeyTableWalk
{
    float FontSize = 0.0f;
    bool bTableOpen = false;
    int SectionCount = 0;

    void BeginTable(const char* Name)
    {
        bTableOpen = ImGui::BeginTable(Name, 2, HotkeyTableFlags);
        if (!bTableOpen)
            return;
        ImGui::TableSetupColumn("Shortcut", ImGuiTableColumnFlags_WidthFixed, 7.0f * FontSize);
        ImGui::TableSetupColumn("Description", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    }
    void EndTable()
    {
        if (bTableOpen)
            ImGui::EndTable();
        bTableOpen = false;
    }

    void OnSection(const ZV::HotkeyTable::Section& Section)
    {
        EndTable();
        if (SectionCount++ > 0)
            ImGui::Dummy(ImVec2(0.0f, 30.0f));
        char Heading[127];
        // Leaves 10 bytes for the suffix: 116 bytes of name, 10 of " Shortcuts" and the terminator
        // make exactly 127.
        char Name[127 - 10];
        ZV::CopyUtf8Truncated(Section.Name, Name, sizeof(Name));
        std::snprintf(Heading, sizeof(Heading), "%s Shortcuts", Name);
        ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextBorderSize, 30.0f);
        ImGui::SeparatorText(Heading);
        ImGui::PopStyleVar();
        BeginTable(Section.Name.c_str());
    }
    void OnGroup(const ZV::HotkeyTable::Group& Group)
    {
        EndTable();
        char Name[127];
        ZV::CopyUtf8Truncated(Group.Name, Name, sizeof(Name));
        ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextAlign, ImVec2(0.5f, 0.5f));
        ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextBorderSize, 0.0f);
        ImGui::SeparatorText(Name);
        ImGui::PopStyleVar(2);
        BeginTable(Group.Name.c_str());
    }
    void OnRow(const ZV::HotkeyTable::Row& Row)
    {
        if (!bTableOpen)
            return;
        char Chord[ZV::KeyChord::TextBufferSize];
        Row.Chords[0].ToText(Chord);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(Chord);
        ImGui::TableNextColumn();
        // The wrap position counts from the window's left edge, not the column's: with a 16-pixel
        // font, text wraps at x = 400.
        ImGui::PushTextWrapPos(25.0f * FontSize);
        ImGui::TextUnformatted(Row.Description.c_str());
        ImGui::PopTextWrapPos();
    }
};

ImGuiWindowFlags HotkeyWindowFlags(const ZV::HotkeyTable& Table, const ZV::PanelPlacement& Placement)
{
    ImGuiWindowFlags Flags = 0;
    if (Table.GetTitle().empty())
        Flags |= ImGuiWindowFlags_NoTitleBar;
    // A nonzero mode has its position set again every frame, so dragging could not last.
    if (Placement.Mode != 0)
        Flags |= ImGuiWindowFlags_NoMove;
    if ((Table.GetFlags() & ZV::Widget::Collapsible) == 0)
        Flags |= ImGuiWindowFlags_NoCollapse;
    return Flags;
}
} // namespace

void DrawHotkeyTable(ZV::HotkeyTable& Table, const ZV::PanelPlacement& Placement, UIActionList&)
{
    if (!Table.IsVisible())
        return;
    char Name[PanelWindowNameSize];
    FormatPanelWindowName(Name, "hotkeys", Table.GetTitle(), &Table);
    // Must come before Begin: for a free window this may queue a position for the next window
    // begun. ApplyNextPanelPosition acts only on mode 1, so the two never overwrite each other.
    const ImVec2 Room = RoomForPanelWindow(Name, Placement);
    ApplyNextPanelPosition(Placement);
    HotkeyTableWalk Walk;
    Walk.FontSize = ImGui::GetFontSize();
    // With a 16-pixel font the width is held at 512. If Room is only 300 high, both height limits
    // drop to 300.
    SetNextWindowSizeConstraintsWithin(ImVec2(32.0f * Walk.FontSize, 400.0f), ImVec2(32.0f * Walk.FontSize, 9999.0f), Room);
    ImGui::Begin(Name, nullptr, HotkeyWindowFlags(Table, Placement));
    Walk.BeginTable("header_section");
    if (Walk.bTableOpen)
    {
        Table.ForEach([&Walk](const ZV::HotkeyTable::Section& Section) { Walk.OnSection(Section); },
                      [&Walk](const ZV::HotkeyTable::Group& Group) { Walk.OnGroup(Group); },
                      [&Walk](const ZV::HotkeyTable::Row& Row) { Walk.OnRow(Row); });
        Walk.EndTable();
    }
    // Read before End, while this window is still the current one. With anchor and pivot at 1, no
    // offset and a 1920-wide area, a 512-wide window is put at x = 1408.
    const ImVec2 WindowSize = ImGui::GetWindowSize();
    ImGui::End();
    ApplyPanelPlacement(Name, Placement, WindowSize);
}
