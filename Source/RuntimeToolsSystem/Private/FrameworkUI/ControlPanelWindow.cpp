// The window of a control panel.

#include "FrameworkUI/PanelWindows.h"

#include "ZorvaneUI/ControlPanel.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace
{
// The panel's sections and rows as they stood when its drawing began. Drawing walks this copy: a
// custom widget's Draw or a menu action may clear or rebuild the panel mid-draw, which would leave
// a walk of the panel's own vectors reading freed rows. The widgets stay alive until the copy goes.
struct PanelSnapshot
{
    struct RowSpan
    {
        size_t First = 0;
        size_t Count = 0;
    };
    struct SectionSpan
    {
        std::shared_ptr<ZV::TextAccessor> Header;
        size_t FirstRow = 0;
        size_t RowCount = 0;
        int DrawableCount = 0;
    };

    std::vector<std::shared_ptr<ZV::Widget>> Widgets;
    std::vector<RowSpan> Rows;
    std::vector<SectionSpan> Sections;

    void Take(const ZV::ControlPanel& Panel)
    {
        for (const ZV::ControlPanel::Section& Section : Panel.Sections)
        {
            SectionSpan& Span = Sections.emplace_back(SectionSpan{Section.Header, Rows.size(), Section.Rows.size(), 0});
            for (const ZV::ControlPanel::Row& Row : Section.Rows)
            {
                Rows.push_back(RowSpan{Widgets.size(), Row.size()});
                Widgets.insert(Widgets.end(), Row.begin(), Row.end());
                for (const std::shared_ptr<ZV::Widget>& Widget : Row)
                    Span.DrawableCount += (Widget && Widget->ShouldDraw()) ? 1 : 0;
            }
        }
    }
    void Clear()
    {
        Widgets.clear();
        Rows.clear();
        Sections.clear();
    }
    std::span<const std::shared_ptr<ZV::Widget>> RowWidgets(size_t RowIndex) const
    {
        return std::span<const std::shared_ptr<ZV::Widget>>(Widgets).subspan(Rows[RowIndex].First, Rows[RowIndex].Count);
    }
};

// Snapshots reused from frame to frame, one per nesting depth, so an idle frame allocates nothing.
class SnapshotPool
{
public:
    PanelSnapshot& Acquire()
    {
        if (Depth == Pool.size())
            Pool.push_back(std::make_unique<PanelSnapshot>());
        return *Pool[Depth++];
    }
    void Release(PanelSnapshot& Snapshot)
    {
        Snapshot.Clear();
        --Depth;
    }

private:
    std::vector<std::unique_ptr<PanelSnapshot>> Pool;
    size_t Depth = 0;
};

SnapshotPool GSnapshots;

struct PanelWidths
{
    float Widest = 0.0f;
    float WidestLabel = 0.0f;
};

PanelWidths MeasurePanel(const PanelSnapshot& Snapshot)
{
    PanelWidths Widths;
    for (const std::shared_ptr<ZV::Widget>& Widget : Snapshot.Widgets)
    {
        if (!Widget || !Widget->ShouldDraw())
            continue;
        float Label = 0.0f;
        Widths.Widest = std::max(Widths.Widest, MeasureWidgetWidth(*Widget, Label));
        Widths.WidestLabel = std::max(Widths.WidestLabel, Label);
    }
    return Widths;
}

bool IsFixedSize(const ZV::PanelPlacement& Placement)
{
    return Placement.MinWidth == Placement.MaxWidth && Placement.MinWidth != 0 &&
           Placement.MinHeight == Placement.MaxHeight && Placement.MinHeight != 0;
}

// The width limits in pixels: the placement's, in font sizes, or its fraction of the work area.
ImVec2 WidthLimits(const ZV::PanelPlacement& Placement, float FontSize)
{
    if (Placement.WidthFraction > 0.0f)
    {
        const float Width = static_cast<float>(static_cast<int>(Placement.WidthFraction * ImGui::GetMainViewport()->WorkSize.x));
        return ImVec2(Width, Width);
    }
    return ImVec2(FontSize * Placement.MinWidth, FontSize * Placement.MaxWidth);
}

// Sets the next window's size or constraints, never larger than Room; returns extra window flags.
ImGuiWindowFlags SizePanel(ZV::ControlPanel& Panel, const ZV::PanelPlacement& Placement, float Widest, const ImVec2& Room)
{
    const float FontSize = static_cast<float>(static_cast<int>(ImGui::GetFontSize()));
    if (IsFixedSize(Placement) && Placement.WidthFraction <= 0.0f)
    {
        ImGui::SetNextWindowSize(ImVec2(Placement.AutoWidth ? 0.0f : Placement.MinWidth * FontSize,
                                        Placement.AutoHeight ? 0.0f : Placement.MinHeight * FontSize),
                                 ImGuiCond_Always);
        SetNextWindowSizeConstraintsWithin(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX), Room);
        return 0;
    }
    const ImGuiStyle& Style = ImGui::GetStyle();
    const ImVec2 Widths = WidthLimits(Placement, FontSize);
    const float ContentWidth = static_cast<float>(static_cast<int>(2.0f * Style.WindowBorderSize + Widest + 2.0f * Style.WindowPadding.x));
    // A width given as a fraction of the screen holds even against wider content, which then wraps or scrolls.
    const float MinWidth = Placement.WidthFraction > 0.0f ? Widths.x : std::max(ContentWidth, Widths.x);
    SetNextWindowSizeConstraintsWithin(ImVec2(MinWidth, FontSize * Placement.MinHeight),
                                       ImVec2(std::max(MinWidth, Widths.y), FontSize * Placement.MaxHeight), Room);
    ImGuiWindowFlags Flags = 0;
    if (Placement.AutoWidth && Placement.AutoHeight)
        Flags |= ImGuiWindowFlags_AlwaysAutoResize;
    else if (Placement.AutoWidth)
        ImGui::SetNextWindowSize(ImVec2(0.0f, static_cast<float>(Placement.MinHeight)), ImGuiCond_Always);
    else if (Placement.AutoHeight)
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(Placement.MinWidth), 0.0f), ImGuiCond_Always);
    else
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(Placement.MinWidth), static_cast<float>(Placement.MinHeight)), ImGuiCond_Always);
    if (Panel.FitWidthOnce)
    {
        Panel.FitWidthOnce = false;
        ImGui::SetNextWindowSize(ImVec2(MinWidth, 0.0f), ImGuiCond_Always);
    }
    return Flags;
}

void DrawSections(const PanelSnapshot& Snapshot, UIActionList& ActionList, const DrawWidgetState& State)
{
    // An ID per section and per row: every row table is named "row_table", and two rows with
    // different column counts must not share one table; widgets of equal labels in different rows
    // stay apart too.
    for (size_t SectionIndex = 0; SectionIndex < Snapshot.Sections.size(); ++SectionIndex)
    {
        const PanelSnapshot::SectionSpan& Section = Snapshot.Sections[SectionIndex];
        if (Section.DrawableCount == 0)
            continue;
        ImGui::PushID(static_cast<int>(SectionIndex));
        ImGui::BeginGroup();
        if (Section.Header && !Section.Header->GetText().empty())
            ImGui::SeparatorText(Section.Header->GetText().c_str());
        for (size_t Row = Section.FirstRow; Row < Section.FirstRow + Section.RowCount; ++Row)
        {
            ImGui::PushID(static_cast<int>(Row - Section.FirstRow));
            DrawWidgetRow(Snapshot.RowWidgets(Row), ActionList, State);
            ImGui::PopID();
        }
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

// Puts the cursor X pixels into the title bar: at the window's top edge whatever its content is
// scrolled to, so the title-bar controls stay put while the rows scroll under them.
void SetCursorInTitleBar(float X)
{
    const ImVec2 WindowPos = ImGui::GetWindowPos();
    ImGui::SetCursorScreenPos(ImVec2(WindowPos.x + X, WindowPos.y));
}

struct TabColors
{
    ImVec4 Button, Hovered, Active;
};

void DrawTabs(ZV::ControlPanel& Panel)
{
    static const TabColors Selected{{0.2f, 0.45f, 0.8f, 1.0f}, {0.3f, 0.55f, 0.9f, 1.0f}, {0.15f, 0.4f, 0.75f, 1.0f}};
    static const TabColors Other{{0.3f, 0.3f, 0.3f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}};
    ImDrawList* DrawList = ImGui::GetWindowDrawList();
    const ImU32 Background = ImGui::GetColorU32(ImGuiCol_WindowBg);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    float X = 24.0f;
    // By index with a fresh size check: OnTabSelected may change the tabs.
    for (int Index = 0; Index < static_cast<int>(Panel.Tabs.size()); ++Index)
    {
        const bool bSelected = Index == Panel.SelectedTab;
        const TabColors& Colors = bSelected ? Selected : Other;
        SetCursorInTitleBar(X);
        ImGui::PushStyleColor(ImGuiCol_Button, Colors.Button);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Colors.Hovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, Colors.Active);
        ImGui::PushID(Index);
        const bool bPressed = ImGui::Button(Panel.Tabs[Index].c_str());
        ImGui::PopID();
        const ImVec2 Min = ImGui::GetItemRectMin();
        const ImVec2 Max = ImGui::GetItemRectMax();
        ImGui::PopStyleColor(3);
        if (bSelected)
        {
            DrawList->AddLine(ImVec2(Min.x, Max.y), Min, Background, 2.0f);
            DrawList->AddLine(Min, ImVec2(Max.x, Min.y), Background, 2.0f);
            DrawList->AddLine(ImVec2(Max.x, Min.y), Max, Background, 2.0f);
        }
        if (bPressed && !bSelected)
        {
            Panel.SelectedTab = Index;
            if (Panel.OnTabSelected)
                std::function<void(int)>(Panel.OnTabSelected)(Index);
        }
        X += (Max.x - Min.x) + 4.0f;
    }
    ImGui::PopStyleVar();
}

void DrawAdvancedToggle(ZV::ControlPanel& Panel, float TitleWidth)
{
    SetCursorInTitleBar(TitleWidth - 50.0f);
    const bool bShown = Panel.ShowAdvancedOptions;
    ImGui::PushStyleColor(ImGuiCol_Button, bShown ? ImVec4(0.2f, 0.7f, 0.2f, 1.0f) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
    if (ImGui::Button(bShown ? "-" : "+"))
        Panel.ShowAdvancedOptions = !Panel.ShowAdvancedOptions;
    ImGui::PopStyleColor();
    ImGui::SetItemTooltip("Show Advanced Options");
}

void DrawTitleBarMenu(const std::shared_ptr<ZV::SimpleMenuSource>& Menu, float TitleWidth)
{
    SetCursorInTitleBar(TitleWidth - 100.0f);
    if (ImGui::Button("m"))
        ImGui::OpenPopup("TitleBarMenu");
    if (!ImGui::BeginPopup("TitleBarMenu"))
        return;
    // The chosen action runs after the walk of the items, from its own copy: it may rebuild the menu
    // or the panel that holds it.
    std::function<void()> Chosen;
    for (const ZV::SimpleMenuSource::MenuItem& Item : Menu->Items)
    {
        if (Item.Action && ImGui::MenuItem(Item.Label.c_str()) && !Chosen)
            Chosen = Item.Action;
    }
    ImGui::EndPopup();
    if (Chosen)
        Chosen();
}

void DrawTitleBarControls(ZV::ControlPanel& Panel)
{
    const std::shared_ptr<ZV::SimpleMenuSource> Menu = Panel.TitleBarMenu;
    const bool bMenu = Panel.ShowTitleBarMenu && Menu && Menu->GetShownItemCount() > 0;
    if (!Panel.HasAdvancedOptions && !bMenu && Panel.Tabs.empty())
        return;
    ImGuiWindow* Window = ImGui::GetCurrentWindow();
    const ImRect TitleBar = Window->TitleBarRect();
    ImGui::PushClipRect(TitleBar.Min, TitleBar.Max, false);
    const float TitleWidth = TitleBar.GetWidth();
    if (!Panel.Tabs.empty())
        DrawTabs(Panel);
    if (Panel.HasAdvancedOptions)
        DrawAdvancedToggle(Panel, TitleWidth);
    if (bMenu)
        DrawTitleBarMenu(Menu, TitleWidth);
    ImGui::PopClipRect();
}

ImGuiWindowFlags BaseWindowFlags(const std::string& Title, const ZV::Widget& Widget, const ZV::PanelPlacement& Placement)
{
    ImGuiWindowFlags Flags = 0;
    if (Title.empty())
        Flags |= ImGuiWindowFlags_NoTitleBar;
    if (Placement.Mode != 0)
        Flags |= ImGuiWindowFlags_NoMove;
    if ((Widget.GetFlags() & ZV::Widget::Collapsible) == 0)
        Flags |= ImGuiWindowFlags_NoCollapse;
    return Flags;
}

void DrawPanelWindow(ZV::ControlPanel& Panel, const PanelSnapshot& Snapshot, const ZV::PanelPlacement& Placement,
                     UIActionList& ActionList)
{
    const std::string& Title = Panel.GetTitle();
    char Name[PanelWindowNameSize];
    FormatPanelWindowName(Name, "panel", Title, &Panel);
    ImGuiWindowFlags Flags = BaseWindowFlags(Title, Panel, Placement);
    if (Panel.MenuBar)
        Flags |= ImGuiWindowFlags_MenuBar;

    const ImVec2 Room = RoomForPanelWindow(Name, Placement);
    ApplyNextPanelPosition(Placement);
    const PanelWidths Widths = MeasurePanel(Snapshot);
    Flags |= SizePanel(Panel, Placement, Widths.Widest, Room);

    bool bOpen = true;
    ImGui::Begin(Name, Panel.Closable ? &bOpen : nullptr, Flags);
    if (Panel.MenuBar && ImGui::BeginMenuBar())
    {
        std::function<void()>(Panel.MenuBar)();
        ImGui::EndMenuBar();
    }
    DrawSections(Snapshot, ActionList, DrawWidgetState{true, static_cast<int32>(Widths.WidestLabel)});
    const ImVec2 WindowSize = ImGui::GetWindowSize();
    DrawTitleBarControls(Panel);
    ImGui::End();

    if (Panel.Closable && !bOpen)
        Panel.SetVisible(false);
    ApplyPanelPlacement(Name, Placement, WindowSize);
}
} // namespace

void DrawControlPanel(ZV::ControlPanel& Panel, const ZV::PanelPlacement& Placement, UIActionList& ActionList)
{
    if (!Panel.IsVisible())
        return;
    // Held for the call: a menu action may drop the panel from every list that owns it.
    const std::shared_ptr<ZV::Widget> HeldPanel = Panel.weak_from_this().lock();
    PanelSnapshot& Snapshot = GSnapshots.Acquire();
    Snapshot.Take(Panel);
    DrawPanelWindow(Panel, Snapshot, Placement, ActionList);
    GSnapshots.Release(Snapshot);
}
