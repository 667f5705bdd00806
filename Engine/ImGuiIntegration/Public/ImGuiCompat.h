#pragma once

// What the interface code calls of Dear ImGui beyond the packaged 1.86: separator titles, item
// tooltips, the next-frame capture request under its newer name, key queries by named key, and the
// style values of separator titles. Included automatically at the end of imgui.h for every module
// that uses the kit; including it directly is also fine.

#include "imgui.h"
#include "imgui_internal.h"

#include <cstdarg>

/** Style values of SeparatorText, pushed with ImGui::PushStyleVar and popped with PopStyleVar like any
    other. A distinct enum type so that PushStyleVar picks the overloads below. */
enum ImGuiCompatStyleVar_ : int
{
    ImGuiStyleVar_SeparatorTextBorderSize = 0x4000, // float, thickness of the line (default 3)
    ImGuiStyleVar_SeparatorTextAlign,               // ImVec2, where the title sits (default (0, 0.5))
    ImGuiStyleVar_SeparatorTextPadding,             // ImVec2, room around the title (default (20, 3))
};

namespace ImGui
{
/** A horizontal line with a title: the title placed by SeparatorTextAlign, the line on both sides of it
    (none when SeparatorTextBorderSize is 0). Text after "##" is not shown. */
void SeparatorText(const char* Label);

/** Shows a text tooltip while the last item is hovered (disabled items included). */
void SetItemTooltip(const char* Format, ...) IM_FMTARGS(1);
void SetItemTooltipV(const char* Format, va_list Arguments) IM_FMTLIST(1);

/** Begins a tooltip and returns true while the last item is hovered; call EndTooltip() only then. */
bool BeginItemTooltip();

/** Pushes a separator-title style value; popped by PopStyleVar in stack order with the others. */
void PushStyleVar(ImGuiCompatStyleVar_ Var, float Value);
void PushStyleVar(ImGuiCompatStyleVar_ Var, const ImVec2& Value);

/** The current separator-title style values (defaults when nothing is pushed). */
float GetSeparatorTextBorderSize();
ImVec2 GetSeparatorTextAlign();
ImVec2 GetSeparatorTextPadding();

/** Asks for io.WantCaptureKeyboard / WantCaptureMouse to be Want after the next NewFrame. */
inline void SetNextFrameWantCaptureKeyboard(bool Want) { CaptureKeyboardFromApp(Want); }
inline void SetNextFrameWantCaptureMouse(bool Want) { CaptureMouseFromApp(Want); }

// Key queries by named key. The packaged version reads io.KeysDown[] at a native index, so a named
// key must go through io.KeyMap first; these overloads win over the int ones for ImGuiKey_ values.
inline bool IsKeyDown(ImGuiKey_ Key) { return IsKeyDown(GetKeyIndex(Key)); }
inline bool IsKeyPressed(ImGuiKey_ Key, bool bRepeat = true) { return IsKeyPressed(GetKeyIndex(Key), bRepeat); }
inline bool IsKeyReleased(ImGuiKey_ Key) { return IsKeyReleased(GetKeyIndex(Key)); }
} // namespace ImGui
