// Naming and placing the windows of top-level widgets.

#include "FrameworkUI/PanelWindows.h"

#include "ZorvaneUI/Utf8Text.h"

#include "imgui.h"

#include <cstdio>

namespace
{
bool IsPinnedAtOrigin(const ZV::PanelPlacement& Placement)
{
    return Placement.Mode == 1 && Placement.Pivot == ZV::Vector2<float>() && Placement.Anchor == ZV::Vector2<float>();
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
