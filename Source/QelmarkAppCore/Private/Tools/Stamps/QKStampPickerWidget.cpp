// The stamp picker: drawing the active stamp and the flyout grid, and the thumbnail cache.

#include "Tools/Stamps/QKStampPickerWidget.h"

#include "Engine/Texture2D.h"
#include "ImGuiCompat.h"
#include "ImGuiModule.h"
#include "Misc/App.h"
#include "imgui.h"

#include <cstdio>
#include <string>

namespace
{
// Draws a button for the active stamp and a popup grid for choosing another, on ImGui's
// immediate-mode model. Each Draw asks the callbacks for the library and the active index again,
// so the only state kept between frames is the thumbnail cache. Both the active button and the
// grid go through DrawStampButton, which asks GetThumbnail for a texture handle and falls back to
// a text button without one. Cache slots are stamp indices, so the two places share one handle per
// stamp. A choice is only reported through the selection callback; the new active stamp shows once
// the index callback returns it.
float CellSize() { return 2.5f * ImGui::GetFrameHeight(); }

const char* TypeName(EQKStampType Type) { return Type == EQKStampType::AlphaMask ? "AlphaMask" : "FullRGBA"; }

const char* ChannelName(EQKStampAlphaChannel Channel)
{
    switch (Channel)
    {
    case EQKStampAlphaChannel::R: return "R";
    case EQKStampAlphaChannel::G: return "G";
    case EQKStampAlphaChannel::B: return "B";
    case EQKStampAlphaChannel::A: return "A";
    case EQKStampAlphaChannel::MaxRGB: return "MaxRGB";
    }
    // Reached only by a value outside the enumerators, so the tooltip still gets printable text.
    return "?";
}
} // namespace

namespace QK
{
// Gives, for example, "Leaf", "Type: AlphaMask", "256x128" and "Alpha From: MaxRGB" on four lines.
// The last line is left out for full-colour stamps, whose alpha channel setting plays no part in
// sampling.
FString MakeStampTooltip(const FQKStamp& Stamp)
{
    std::string Text = std::string(Stamp.Name) + "\nType: " + TypeName(Stamp.Type) + "\n" + std::to_string(Stamp.Width) + "x" +
                       std::to_string(Stamp.Height);
    if (Stamp.Type == EQKStampType::AlphaMask)
        Text += std::string("\nAlpha From: ") + ChannelName(Stamp.AlphaChannel);
    return FString(std::move(Text));
}

// Any of the callbacks may be empty, as Draw tests each one before calling it.
StampPickerWidget::StampPickerWidget(std::function<std::shared_ptr<FQKStampLibrary>()> InGetStampLibrary,
                                     std::function<int32()> InGetActiveStampIndex, std::function<void(int32)> InOnStampSelected)
    : CustomWidget(CustomIdentifier), GetStampLibrary(std::move(InGetStampLibrary)), GetActiveStampIndex(std::move(InGetActiveStampIndex)),
      OnStampSelected(std::move(InOnStampSelected))
{
}

StampPickerWidget::~StampPickerWidget()
{
    // Handles go back only while the ImGui module is still there to take them; during engine exit
    // or after its unloading they are just dropped with the cache.
    if (!IsEngineExitRequested() && FImGuiModule::IsAvailable())
        for (const FThumbnailSlot& Slot : ThumbnailCache)
            if (Slot.Handle.IsValid())
                FImGuiModule::Get().ReleaseTexture(Slot.Handle);
    ThumbnailCache.clear();
}

FImGuiTextureHandle StampPickerWidget::GetThumbnail(int32 Slot, const std::shared_ptr<FQKStamp>& Stamp)
{
    // The invalid handle returned here is what makes DrawStampButton draw a text button instead.
    if (!Stamp || !Stamp->Texture || Slot < 0 || !FImGuiModule::IsAvailable())
        return FImGuiTextureHandle();
    if (size_t(Slot) < ThumbnailCache.size())
    {
        const FThumbnailSlot& Cached = ThumbnailCache[size_t(Slot)];
        // The slot is matched by stamp identity, not by index alone, because a changed library can
        // put another stamp at the same index. An expired weak pointer locks to null and so never
        // equals the non-null Stamp.
        if (Cached.Stamp.lock() == Stamp && Cached.Handle.IsValid())
            return Cached.Handle;
    }
    // Growing the cache may move its slots, so the reference to the entry is taken only
    // afterwards.
    if (ThumbnailCache.size() <= size_t(Slot))
        ThumbnailCache.resize(size_t(Slot) + 1);
    // The texture's address keeps the names of two stamps with the same name apart; the name is
    // only an argument, never the format.
    char Address[32];
    std::snprintf(Address, sizeof(Address), "%p", static_cast<const void*>(Stamp->Texture.Get()));
    const std::string Name = "QKStamp_" + std::string(Stamp->Name) + "_" + Address;
    FThumbnailSlot& Entry = ThumbnailCache[size_t(Slot)];
    Entry.Stamp = Stamp;
    Entry.Handle = FImGuiModule::Get().RegisterTexture(FName(Name.c_str()), Stamp->Texture.Get());
    return Entry.Handle;
}

bool StampPickerWidget::DrawStampButton(int32 Slot, const std::shared_ptr<FQKStamp>& Stamp, const char* ImageId)
{
    const float S = CellSize();
    const FImGuiTextureHandle Handle = GetThumbnail(Slot, Stamp);
    if (!Handle.IsValid())
    {
        // The caller's id keeps this button apart from others with the same label. An empty name
        // needs the hidden "##unnamed" label, since ImGui builds the item's id from it.
        ImGui::PushID(ImageId);
        const bool bClicked = ImGui::Button(Stamp->Name.empty() ? "##unnamed" : Stamp->Name.c_str(), ImVec2(S, S));
        ImGui::PopID();
        return bClicked;
    }
    const ImVec2 Padding = ImGui::GetStyle().FramePadding;
    ImGui::PushID(ImageId);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, Padding);
    // ImageButton adds the frame padding around the image. Taking it off twice per axis makes the
    // whole button S by S, the same size as the text buttons.
    const bool bClicked = ImGui::ImageButton(Handle.GetTextureId(), ImVec2(S - 2 * Padding.x, S - 2 * Padding.y), ImVec2(0, 0),
                                             ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
    ImGui::PopStyleVar();
    ImGui::PopID();
    return bClicked;
}

void StampPickerWidget::Draw()
{
    const std::shared_ptr<FQKStampLibrary> Library = GetStampLibrary ? GetStampLibrary() : nullptr;
    if (!Library)
        return;
    // Without an index callback -1 stands for no active stamp, the same value the "none" cell
    // reports.
    const int32 ActiveIndex = GetActiveStampIndex ? GetActiveStampIndex() : -1;
    const std::shared_ptr<FQKStamp> Active = Library->GetStamp(ActiveIndex);
    const int32 Count = Library->Num();
    const float S = CellSize();

    ImGui::PushID("QKStampPicker");
    if (Active)
    {
        // DrawStampButton has popped its own ids by the time it returns, so OpenPopup and
        // BeginPopup below see the same id stack and agree on the popup.
        if (DrawStampButton(ActiveIndex, Active, "##active_stamp"))
            ImGui::OpenPopup("stamp_flyout");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", MakeStampTooltip(*Active).c_str());
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(Active->Name.c_str());
    }
    else if (ImGui::Button("none", ImVec2(S, S)))
        ImGui::OpenPopup("stamp_flyout");

    // Four cells and the three gaps of 8 between them (24) fit between the window paddings; height
    // 0 lets the popup fit its rows.
    ImGui::SetNextWindowSize(ImVec2(4 * S + 24 + 2 * ImGui::GetStyle().WindowPadding.x, 0));
    if (ImGui::BeginPopup("stamp_flyout"))
    {
        ImGui::TextUnformatted("Select Stamp");
        ImGui::Separator();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
        // Cell 0 is "none" and cell N shows stamp N - 1, hence Count + 1 cells. Cells 0, 4, 8 and
        // so on start a new row.
        for (int32 Cell = 0; Cell <= Count; ++Cell)
        {
            if (Cell % 4 != 0)
                ImGui::SameLine();
            const int32 StampIndex = Cell - 1;
            // Every stamp cell uses the same "##stamp" id, so the index pushed here is what tells
            // them apart.
            ImGui::PushID(StampIndex);
            if (Cell == 0)
            {
                if (ImGui::Button("none", ImVec2(S, S)))
                {
                    if (OnStampSelected)
                        OnStampSelected(-1);
                    ImGui::CloseCurrentPopup();
                }
            }
            else if (const std::shared_ptr<FQKStamp> Stamp = Library->GetStamp(StampIndex))
            {
                if (DrawStampButton(StampIndex, Stamp, "##stamp"))
                {
                    if (OnStampSelected)
                        OnStampSelected(StampIndex);
                    ImGui::CloseCurrentPopup();
                }
                // Refers to the last item submitted, so it must directly follow the button. The
                // name goes through "%s" because it may contain percent signs.
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", MakeStampTooltip(*Stamp).c_str());
            }
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
        ImGui::EndPopup();
    }
    ImGui::PopID();
}
} // namespace QK
