#pragma once

// QK::StampPickerWidget: the control-panel widget that chooses the active stamp of a stamp library.
// It shows the active stamp as a thumbnail button and its name; the button opens a flyout grid of
// four cells a row, a "none" cell followed by one thumbnail per stamp, and choosing a cell reports
// its index (-1 for "none") and closes the flyout. Stamp names and file paths are shown as plain
// text only, never used as a format. Thumbnails are registered with the ImGui kit once per stamp
// and slot and released when the picker goes.

#include "ImGuiTextureHandle.h"
#include "Tools/Stamps/QKStampLibrary.h"
#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <vector>

namespace QK
{
/** "<name>\nType: <type>\n<w>x<h>", with "\nAlpha From: <channel>" for an alpha mask. */
FString MakeStampTooltip(const FQKStamp& Stamp);

class StampPickerWidget : public ZV::CustomWidget
{
public:
    static constexpr int CustomIdentifier = 17222;  // unlike every other custom widget of the application

    StampPickerWidget(std::function<std::shared_ptr<FQKStampLibrary>()> InGetStampLibrary, std::function<int32()> InGetActiveStampIndex,
                      std::function<void(int32)> InOnStampSelected);
    ~StampPickerWidget() override;

    void Draw() override;
    bool CapturesKeyboard() const override { return false; }
    void OnEscape() override {}

    /** The thumbnail handle of Stamp shown in Slot: registered on first use and again whenever
        another stamp (or a reloaded one) takes the slot; invalid when the stamp has no texture. */
    FImGuiTextureHandle GetThumbnail(int32 Slot, const std::shared_ptr<FQKStamp>& Stamp);

    std::function<std::shared_ptr<FQKStampLibrary>()> GetStampLibrary;
    std::function<int32()> GetActiveStampIndex;
    std::function<void(int32)> OnStampSelected;

private:
    struct FThumbnailSlot
    {
        std::weak_ptr<FQKStamp> Stamp;
        FImGuiTextureHandle Handle;
    };
    /** One stamp cell: its thumbnail button (or a text button), true when clicked. */
    bool DrawStampButton(int32 Slot, const std::shared_ptr<FQKStamp>& Stamp, const char* ImageId);

    std::vector<FThumbnailSlot> ThumbnailCache;
};
} // namespace QK
