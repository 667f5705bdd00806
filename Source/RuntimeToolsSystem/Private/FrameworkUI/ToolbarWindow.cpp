// The window of a toolbar.

#include "FrameworkUI/PanelWindows.h"

#include "ZorvaneUI/Toolbar.h"

#include "imgui.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// The drawable widgets as they stood when drawing began; walked instead of the toolbar's own list,
// which a custom widget may change mid-draw. Reused from frame to frame, one per nesting depth.
std::vector<std::vector<std::shared_ptr<ZV::Widget>>> GToolbarSnapshots;
// Number of snapshots in use, and so also the index of the next free slot; 0 outside a toolbar
// draw.
size_t GToolbarDepth = 0;

std::vector<std::shared_ptr<ZV::Widget>>& AcquireSnapshot()
{
    if (GToolbarDepth == GToolbarSnapshots.size())
        GToolbarSnapshots.emplace_back();
    return GToolbarSnapshots[GToolbarDepth++];
}

// Gives back the snapshot acquired last. Only the counter says which slots are taken, so releases
// must run in the reverse order of AcquireSnapshot.
void ReleaseSnapshot(std::vector<std::shared_ptr<ZV::Widget>>& Snapshot)
{
    // Drops the widget references at once, while the vector keeps its capacity for a later frame.
    Snapshot.clear();
    --GToolbarDepth;
}

// A placement is fixed when minimum and maximum agree on both axes and neither is 0: 20/20 by 3/3
// is fixed, 0/0 by 3/3 is not.
bool IsFixedSize(const ZV::PanelPlacement& Placement)
{
    return Placement.MinWidth == Placement.MaxWidth && Placement.MinWidth != 0 &&
           Placement.MinHeight == Placement.MaxHeight && Placement.MinHeight != 0;
}

// Sizes the next window; returns the window padding and whether the widgets go in a table.
bool SizeToolbar(const ZV::Toolbar& Toolbar, const ZV::PanelPlacement& Placement, int Count, float Widest, ImVec2& Padding)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    Padding = ImVec2(8.0f, 4.0f);
    if (IsFixedSize(Placement))
    {
        // Placement sizes are in units of the whole-pixel font size: with a font of 13.6, a
        // MinWidth of 20 gives 20 * 13 = 260 pixels. An automatic axis passes 0, which leaves it
        // to Dear ImGui's fitting.
        const float FontSize = static_cast<float>(static_cast<int>(ImGui::GetFontSize()));
        ImGui::SetNextWindowSize(ImVec2(Placement.AutoWidth ? 0.0f : Placement.MinWidth * FontSize,
                                        Placement.AutoHeight ? 0.0f : Placement.MinHeight * FontSize),
                                 ImGuiCond_Always);
        return true;
    }
    if (Toolbar.SingleRow)
    {
        // Room for Count cells as wide as the widest widget. With padding 8, border 1, inner
        // spacing 4 and three widgets at most 50 wide: 16 + 1 + 3 * 54 + 1 = 180. The padding is
        // the style's own, as DrawToolbarWindow pushes its override later.
        const float MinWidth = static_cast<float>(static_cast<int>(2.0f * Style.WindowPadding.x + Style.WindowBorderSize +
                                                                   Count * (Style.ItemInnerSpacing.x + Widest) +
                                                                   Style.WindowBorderSize));
        ImGui::SetNextWindowSizeConstraints(ImVec2(MinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
        return true;
    }
    Padding = ImVec2(8.0f, 8.0f);
    return false;
}

void DrawToolbarWidgets(const std::vector<std::shared_ptr<ZV::Widget>>& Widgets, const char* Name, bool bTable,
                        UIActionList& ActionList)
{
    const DrawWidgetState State{false, 0};
    if (bTable)
    {
        // The suffix needs six characters and the terminator, so the 8 extra bytes hold it after a
        // window name of full length.
        char TableName[PanelWindowNameSize + 8];
        std::snprintf(TableName, sizeof(TableName), "%s_table", Name);
        // One equally stretched column per widget. The count is above 0 because DrawToolbar skips
        // an empty snapshot. When BeginTable returns false, EndTable must not be called.
        if (!ImGui::BeginTable(TableName, static_cast<int>(Widgets.size()),
                               ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoBordersInBody))
            return;
        for (const std::shared_ptr<ZV::Widget>& Widget : Widgets)
        {
            ImGui::TableNextColumn();
            DrawWidget(*Widget, ActionList, State);
        }
        ImGui::EndTable();
        return;
    }
    for (size_t Index = 0; Index < Widgets.size(); ++Index)
    {
        if (Index > 0)
            ImGui::SameLine();
        DrawWidget(*Widgets[Index], ActionList, State);
    }
}

void DrawToolbarWindow(ZV::Toolbar& Toolbar, const std::vector<std::shared_ptr<ZV::Widget>>& Widgets,
                       const ZV::PanelPlacement& Placement, UIActionList& ActionList)
{
    float Widest = 0.0f;
    for (const std::shared_ptr<ZV::Widget>& Widget : Widgets)
    {
        float Label = 0.0f;
        Widest = std::max(Widest, MeasureWidgetWidth(*Widget, Label));
    }
    char Name[PanelWindowNameSize];
    FormatPanelWindowName(Name, "toolbar", Toolbar.GetTitle(), &Toolbar);
    // Position and size apply to the next window begun, so both calls have to come before Begin.
    ApplyNextPanelPosition(Placement);
    ImVec2 Padding;
    const bool bTable = SizeToolbar(Toolbar, Placement, static_cast<int>(Widgets.size()), Widest, Padding);

    ImGuiWindowFlags Flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_AlwaysAutoResize;
    // Only mode 0 leaves the window free to be dragged.
    if (Placement.Mode != 0)
        Flags |= ImGuiWindowFlags_NoMove;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, Padding);
    ImGui::Begin(Name, nullptr, Flags);
    // Begin has already taken the padding, so it is popped here to keep it from windows that the
    // widgets open themselves.
    ImGui::PopStyleVar();
    DrawToolbarWidgets(Widgets, Name, bTable, ActionList);
    // Read before End, while the toolbar is still the current window.
    const ImVec2 WindowSize = ImGui::GetWindowSize();
    ImGui::End();
    ApplyPanelPlacement(Name, Placement, WindowSize);
}
} // namespace

void DrawToolbar(ZV::Toolbar& Toolbar, const ZV::PanelPlacement& Placement, UIActionList& ActionList)
{
    if (!Toolbar.IsVisible())
        return;
    // Keeps the toolbar alive if a widget's drawing drops the last outside reference to it; null
    // when no shared pointer owns the toolbar.
    const std::shared_ptr<ZV::Widget> HeldToolbar = Toolbar.weak_from_this().lock();
    std::vector<std::shared_ptr<ZV::Widget>>& Widgets = AcquireSnapshot();
    // Null entries are left out because measuring and drawing dereference the pointers unchecked.
    Toolbar.ForEachWidget([&Widgets](int, const std::shared_ptr<ZV::Widget>& Widget) {
        if (Widget)
            Widgets.push_back(Widget);
    }, true);
    if (!Widgets.empty())
        DrawToolbarWindow(Toolbar, Widgets, Placement, ActionList);
    ReleaseSnapshot(Widgets);
}
