// Naming and placing the windows of top-level widgets, and keeping each of them inside the work
// area: a window whose content is taller than the room its placement leaves is held to that room and
// scrolls, rather than running past the screen's edge with its last rows out of reach.

#include "FrameworkUI/PanelWindows.h"

#include "ZorvaneUI/Utf8Text.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace
{
bool IsPinnedAtOrigin(const ZV::PanelPlacement& Placement)
{
    return Placement.Mode == 1 && Placement.Pivot == ZV::Vector2<float>() && Placement.Anchor == ZV::Vector2<float>();
}

// The room along one axis of a window whose Pivot point is put at Position, between the work
// area's edges Low and High: the largest extent that keeps both of its ends inside.
float RoomAroundPivot(float Position, float Pivot, float Low, float High)
{
    float Room = FLT_MAX;
    if (Pivot > 0.0f)
        Room = std::min(Room, (Position - Low) / Pivot);
    if (Pivot < 1.0f)
        Room = std::min(Room, (High - Position) / (1.0f - Pivot));
    return std::max(Room, 0.0f);
}

// A free window that pokes out of the work area (its content grew, the screen shrank) is moved
// back in, as far as its size allows; it then has the whole work area to grow into.
ImVec2 KeepFreeWindowInside(const char* WindowName, const ImVec2 AreaMin, const ImVec2 AreaMax)
{
    if (const ImGuiWindow* Window = ImGui::FindWindowByName(WindowName))
    {
        const ImVec2 Size = Window->Size;
        const ImVec2 Inside(std::max(AreaMin.x, std::min(Window->Pos.x, AreaMax.x - Size.x)),
                            std::max(AreaMin.y, std::min(Window->Pos.y, AreaMax.y - Size.y)));
        if (Inside.x != Window->Pos.x || Inside.y != Window->Pos.y)
            ImGui::SetNextWindowPos(Inside, ImGuiCond_Always);
    }
    return ImVec2(AreaMax.x - AreaMin.x, AreaMax.y - AreaMin.y);
}
} // namespace

void FormatPanelWindowName(char* Name, const char* Prefix, const std::string& Title, const void* Widget)
{
    if (!Title.empty())
        ZV::CopyUtf8Truncated(Title, Name, PanelWindowNameSize);
    else
        std::snprintf(Name, PanelWindowNameSize, "%s_%p", Prefix, Widget);
}

void ApplyNextPanelPosition(const ZV::PanelPlacement& Placement)
{
    if (!IsPinnedAtOrigin(Placement))
        return;
    const ImVec2 Origin = ImGui::GetMainViewport()->WorkPos;
    ImGui::SetNextWindowPos(ImVec2(Origin.x + static_cast<float>(Placement.Offset.x), Origin.y + static_cast<float>(Placement.Offset.y)),
                            ImGuiCond_Always, ImVec2(0.0f, 0.0f));
}

void ApplyPanelPlacement(const char* WindowName, const ZV::PanelPlacement& Placement, const ImVec2& WindowSize)
{
    if (Placement.Mode == 0 || IsPinnedAtOrigin(Placement))
        return;
    // The work-area origin is deliberately not added: placements carry the menu bar in their offset.
    const ImVec2 Area = ImGui::GetMainViewport()->WorkSize;
    const float X = Area.x * Placement.Anchor.x - Placement.Pivot.x * WindowSize.x + static_cast<float>(Placement.Offset.x);
    const float Y = Area.y * Placement.Anchor.y - Placement.Pivot.y * WindowSize.y + static_cast<float>(Placement.Offset.y);
    ImGui::SetWindowPos(WindowName, ImVec2(X, Y), ImGuiCond_Always);
}

ImVec2 RoomForPanelWindow(const char* WindowName, const ZV::PanelPlacement& Placement)
{
    const ImGuiViewport* Viewport = ImGui::GetMainViewport();
    const ImVec2 AreaMin = Viewport->WorkPos;
    const ImVec2 AreaMax(Viewport->WorkPos.x + Viewport->WorkSize.x, Viewport->WorkPos.y + Viewport->WorkSize.y);
    if (Placement.Mode == 0)
        return KeepFreeWindowInside(WindowName, AreaMin, AreaMax);
    if (IsPinnedAtOrigin(Placement))
        return ImVec2(std::max(0.0f, Viewport->WorkSize.x - static_cast<float>(Placement.Offset.x)),
                      std::max(0.0f, Viewport->WorkSize.y - static_cast<float>(Placement.Offset.y)));
    // Where ApplyPanelPlacement puts the pivot point.
    const ImVec2 Area = Viewport->WorkSize;
    const float X = Area.x * Placement.Anchor.x + static_cast<float>(Placement.Offset.x);
    const float Y = Area.y * Placement.Anchor.y + static_cast<float>(Placement.Offset.y);
    return ImVec2(RoomAroundPivot(X, Placement.Pivot.x, AreaMin.x, AreaMax.x),
                  RoomAroundPivot(Y, Placement.Pivot.y, AreaMin.y, AreaMax.y));
}

void SetNextWindowSizeConstraintsWithin(ImVec2 MinSize, ImVec2 MaxSize, const ImVec2& Room)
{
    MaxSize = ImVec2(std::min(MaxSize.x, Room.x), std::min(MaxSize.y, Room.y));
    MinSize = ImVec2(std::min(MinSize.x, MaxSize.x), std::min(MinSize.y, MaxSize.y));
    ImGui::SetNextWindowSizeConstraints(MinSize, MaxSize);
}
