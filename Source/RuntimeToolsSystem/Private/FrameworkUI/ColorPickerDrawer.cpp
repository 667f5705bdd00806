// The colour picker drawer and the recent colours that all pickers share.

#include "FrameworkUI/WidgetDrawers.h"

#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/DeferredWidgetEdit.h"

#include "imgui.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Colours closer than this in each of red, green and blue count as the same recent colour.
constexpr float RecentColorTolerance = 1.0f / 512.0f;
constexpr int RecentColorsPerLine = 12;

// Every picker starts with the primaries, their mixes and a grey ramp, so "Recent" is never empty at first.
std::vector<ZV::Vector4<float>> GRecentColors = {
    {1.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 1.0f, 0.0f, 1.0f},    {0.0f, 0.0f, 1.0f, 1.0f},    {1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f},    {0.0f, 1.0f, 1.0f, 1.0f},    {1.0f, 1.0f, 1.0f, 1.0f},    {0.75f, 0.75f, 0.75f, 1.0f},
    {0.5f, 0.5f, 0.5f, 1.0f},    {0.25f, 0.25f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
};

// The picker whose popup is open, and its colour when the popup opened. Held weakly: it only has
// to be recognised, and a picker destroyed while its popup is open must not be mistaken for a new one.
std::weak_ptr<ZV::Widget> GPopupWidget;
float GPopupStartRGB[3] = {};

bool IsPopupWidget(const ZV::Widget& Widget)
{
    return GPopupWidget.lock().get() == &Widget;
}

// Remembers the colour when a picker's popup opens and records it among the recent colours when
// the popup closes with a different colour.
void TrackPopup(ZV::ColorPicker& Widget, const float RGB[3])
{
    if (ImGui::IsPopupOpen("color_popup"))
    {
        if (!IsPopupWidget(Widget))
        {
            GPopupWidget = Widget.weak_from_this();
            std::copy(RGB, RGB + 3, GPopupStartRGB);
        }
    }
    else if (IsPopupWidget(Widget))
    {
        if (!std::equal(RGB, RGB + 3, GPopupStartRGB))
            AddRecentColor(ZV::Vector4<float>(RGB[0], RGB[1], RGB[2], 0.0f));
        GPopupWidget.reset();
    }
}

bool DrawRecentColors(float RGB[3])
{
    if (GRecentColors.empty())
        return false;
    bool bChanged = false;
    ImGui::Separator();
    ImGui::TextUnformatted("Recent");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    const float Side = std::max(ImGui::GetContentRegionAvail().x * 0.083333336f, 4.0f);
    for (int Index = 0; Index < static_cast<int>(GRecentColors.size()); ++Index)
    {
        if (Index % RecentColorsPerLine != 0)
            ImGui::SameLine();
        ImGui::PushID(Index);
        const ZV::Vector4<float>& Entry = GRecentColors[Index];
        if (ImGui::ColorButton("##recent", ImVec4(Entry.x, Entry.y, Entry.z, Entry.w),
                               ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoBorder,
                               ImVec2(Side, Side)))
        {
            RGB[0] = Entry.x;
            RGB[1] = Entry.y;
            RGB[2] = Entry.z;
            bChanged = true;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    return bChanged;
}

// The popup's title row: the label and a close button at the right edge.
void DrawPopupTitle(const std::string& Label)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted((Label + " Color").c_str());
    ImGui::SameLine();
    const float Side = ImGui::GetFrameHeight();
    const float Room = ImGui::GetContentRegionAvail().x - Side;
    if (Room > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Room);
    if (ImGui::Button("x", ImVec2(Side, Side)))
        ImGui::CloseCurrentPopup();
    ImGui::Separator();
}

bool DrawPickerPopup(const std::string& Label, float RGB[3], ImGuiColorEditFlags DataTypeFlags)
{
    if (!ImGui::BeginPopup("color_popup"))
        return false;
    constexpr ImGuiColorEditFlags EditorFlags =
        ImGuiColorEditFlags_NoPicker | ImGuiColorEditFlags_NoOptions | ImGuiColorEditFlags_NoSmallPreview;
    DrawPopupTitle(Label);
    bool bChanged = ImGui::ColorPicker3("##picker", RGB,
                                        DataTypeFlags | ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                            ImGuiColorEditFlags_NoSidePreview);
    ImGui::Separator();
    bChanged |= ImGui::ColorEdit3("##float", RGB,
                                  DataTypeFlags | ImGuiColorEditFlags_Float | ImGuiColorEditFlags_DisplayRGB | EditorFlags);
    bChanged |= ImGui::ColorEdit3("##int", RGB, ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayRGB | EditorFlags);
    bChanged |= ImGui::ColorEdit3("##hsv", RGB, ImGuiColorEditFlags_Float | ImGuiColorEditFlags_DisplayHSV | EditorFlags);
    bChanged |= DrawRecentColors(RGB);
    ImGui::EndPopup();
    return bChanged;
}
} // namespace

void AddRecentColor(const ZV::Vector4<float>& Color)
{
    const auto IsSame = [&Color](const ZV::Vector4<float>& Entry) {
        return std::fabs(Entry.x - Color.x) < RecentColorTolerance && std::fabs(Entry.y - Color.y) < RecentColorTolerance &&
               std::fabs(Entry.z - Color.z) < RecentColorTolerance;
    };
    const auto Same = std::find_if(GRecentColors.begin(), GRecentColors.end(), IsSame);
    if (Same != GRecentColors.end())
        GRecentColors.erase(Same);
    GRecentColors.insert(GRecentColors.begin(), Color);
    if (GRecentColors.size() > static_cast<size_t>(RecentColorLimit))
        GRecentColors.resize(RecentColorLimit);
}

const std::vector<ZV::Vector4<float>>& GetRecentColors()
{
    return GRecentColors;
}

void ClearRecentColors()
{
    GRecentColors.clear();
}

void DrawColorPicker(ZV::ColorPicker& Widget, UIActionList& ActionList, const DrawWidgetState& State)
{
    std::string Label = Widget.GetLabel();
    BeginLabelledWidgetRow(Label, State);
    DrawWidgetTooltip(Widget);
    const ZV::Vector4<float> Color = Widget.GetValue();
    const bool bHDR = Widget.GetRange().y > 1.0;
    const ImGuiColorEditFlags DataTypeFlags = bHDR ? (ImGuiColorEditFlags_Float | ImGuiColorEditFlags_HDR) : 0;
    float RGB[3] = {Color.x, Color.y, Color.z};

    ImGui::PushID(Label.c_str());
    const float Side = ImGui::GetFrameHeight();
    if (ImGui::ColorButton("##swatch", ImVec4(Color.x, Color.y, Color.z, 1.0f), 0, ImVec2(Side, Side)))
        ImGui::OpenPopup("color_popup");
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::SetNextItemWidth(-1.0f);
    bool bChanged = ImGui::ColorEdit3(
        "##inline", RGB,
        ImGuiColorEditFlags_NoPicker | ImGuiColorEditFlags_NoOptions | ImGuiColorEditFlags_NoSmallPreview |
            ImGuiColorEditFlags_DisplayRGB | (bHDR ? DataTypeFlags : ImGuiColorEditFlags_Uint8));
    TrackPopup(Widget, RGB);
    bChanged |= DrawPickerPopup(Widget.GetLabel(), RGB, DataTypeFlags);
    ImGui::PopID();

    if (bChanged)
    {
        const ZV::Vector4<float> NewColor(RGB[0], RGB[1], RGB[2], Color.w);
        ActionList.Actions.push_back(ZV::DeferWidgetEdit(Widget, [NewColor](ZV::ColorPicker& W) { W.SetValue(NewColor); }));
    }
    EndLabelledWidgetRow();
}
