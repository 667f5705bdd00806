#pragma once

// The windows of the top-level widgets: control panels, toolbars and hotkey tables, each placed by
// its ZV::PanelPlacement. Game thread, inside a begun frame, outside any window.

#include "FrameworkUI/ImGuiWidgetView.h"
#include "ZorvaneUI/PanelPlacement.h"

#include "imgui.h"

#include <cstddef>
#include <string>

namespace ZV
{
class ControlPanel;
class HotkeyTable;
class Toolbar;
} // namespace ZV

/** The size of the buffer a window name is formatted into; longer titles are cut. */
inline constexpr size_t PanelWindowNameSize = 256;

/** Writes the window name of a top-level widget into Name (PanelWindowNameSize bytes): Title when it
    is not empty, otherwise Prefix + "_" + the widget's address, so untitled widgets never share a
    window. Prefix is "panel", "toolbar" or "hotkeys". */
void FormatPanelWindowName(char* Name, const char* Prefix, const std::string& Title, const void* Widget);

/** Before a window begins: pins a Mode 1 window with zero pivot and anchor at the work-area origin
    plus its offset. */
void ApplyNextPanelPosition(const ZV::PanelPlacement& Placement);
/** After a window ended: moves a window placed by anchor and pivot to where its measured size puts
    it (it moves in the next frame). Nothing for free windows and origin-pinned ones. */
void ApplyPanelPlacement(const char* WindowName, const ZV::PanelPlacement& Placement, const ImVec2& WindowSize);
/** Before a window begins: the largest size the window may take and still lie inside the work area
    where its placement puts it. A free window that pokes out of the work area is moved back in first
    and may take the whole work area. */
ImVec2 RoomForPanelWindow(const char* WindowName, const ZV::PanelPlacement& Placement);
/** ImGui::SetNextWindowSizeConstraints with both limits held to Room, so a window whose content
    does not fit scrolls instead of running past the screen. */
void SetNextWindowSizeConstraintsWithin(ImVec2 MinSize, ImVec2 MaxSize, const ImVec2& Room);

/** Draws a visible panel's window: sections of rows with a label column, menu bar, tabs, advanced
    toggle and title-bar menu. The rows are walked from a copy, so an edit of the panel while it draws
    (a custom widget, a menu action) takes effect in the next frame and cannot break this one. */
void DrawControlPanel(ZV::ControlPanel& Panel, const ZV::PanelPlacement& Placement, UIActionList& ActionList);
/** Draws a visible toolbar with at least one drawable widget; no window otherwise. */
void DrawToolbar(ZV::Toolbar& Toolbar, const ZV::PanelPlacement& Placement, UIActionList& ActionList);
/** Draws a visible hotkey table: a two-column table per section and group. */
void DrawHotkeyTable(ZV::HotkeyTable& Table, const ZV::PanelPlacement& Placement, UIActionList& ActionList);
