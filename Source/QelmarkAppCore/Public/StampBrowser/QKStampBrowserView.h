#pragma once

// QK::FStampBrowserView: the custom widget that draws the stamp browser inside its panel each frame
// (the thumbnail grid, the detail pane, the Vibe pane) and keeps what belongs to drawing: the
// thumbnail handles registered with the ImGui kit (one per stamp index, registered again only when
// another stamp or texture takes the index), the preview's handle (registered again only when the
// generated image's revision changes), and the prompt and file-name text fields. Stamp names and
// prompts are shown as text arguments only, never used as formats. It holds its browser weakly.

#include "ImGuiTextureHandle.h"
#include "Tools/Stamps/QKStamp.h"
#include "ZorvaneUI/Widget.h"

#include "UObject/WeakObjectPtr.h"

#include <array>
#include <memory>
#include <vector>

class UQKStampBrowser;

namespace QK
{
/** The seed of the "rand()" button for a C-library rand() value: 1 to 2^31 - 1. */
int32 MakeStampSeed(int RandValue);

class FStampBrowserView : public ZV::CustomWidget
{
public:
    static constexpr const char* DefaultPrompt = "A realistic green slime splatter on a solid black background";
    static constexpr float PreviewSide = 400.0f;
    static constexpr float SettingsMinWidth = 336.0f;

    explicit FStampBrowserView(UQKStampBrowser* InBrowser);
    ~FStampBrowserView() override;

    void Draw() override;
    bool CapturesKeyboard() const override;
    void OnEscape() override;

    /** Releases every thumbnail handle and empties the cache. */
    void ReleaseThumbnails();
    /** The handle of Stamp's thumbnail at Index (registered when the slot does not hold it yet);
        invalid when the stamp has no texture or the kit is not there. */
    FImGuiTextureHandle GetThumbnail(int32 Index, const std::shared_ptr<FQKStamp>& Stamp);
    /** The preview's handle, registered again when the browser's revision changed. */
    FImGuiTextureHandle GetPreviewHandle();
    int32 GetThumbnailCacheSize() const { return int32(ThumbnailCache.size()); }
    int32 GetPreviewHandleRevision() const { return PreviewHandleRevision; }

    /** "Generate": forgets an unedited file name, then generates from the prompt. */
    void PressGenerate();
    /** "Create": a stamp named after the file-name field. */
    bool PressCreate();
    /** "Done": empties the file name and leaves Vibe mode. */
    void PressDone();
    /** Puts the browser's suggestion into an empty, unedited file-name field. */
    void TakeSuggestedFileName();

    FString GetPrompt() const;
    void SetPrompt(const FString& Text);
    FString GetFileName() const;
    /** Types Text into the file-name field (as an edit by the user). */
    void SetFileName(const FString& Text);
    bool IsFileNameEdited() const { return bFileNameEdited; }

private:
    struct FThumbnailSlot
    {
        std::weak_ptr<FQKStamp> Stamp;
        FImGuiTextureHandle Handle;
    };

    /** The list's width beside a side pane of SidePaneWidth (0 for none). */
    static float GridWidth(float SidePaneWidth);
    static float DetailPaneWidth();
    static float VibePaneWidth();
    void DrawGrid(UQKStampBrowser& Browser, float Height, float Width);
    void DrawDetail(UQKStampBrowser& Browser, float Height);
    void DrawVibePane(UQKStampBrowser& Browser, float Height);
    void DrawVibeSettings(UQKStampBrowser& Browser, float Width);
    void DrawVibeButtons(UQKStampBrowser& Browser);
    void DrawDownloadProgress(UQKStampBrowser& Browser);
    void ReleasePreview();

    TWeakObjectPtr<UQKStampBrowser> Browser;
    std::vector<FThumbnailSlot> ThumbnailCache;
    std::array<char, 1024> PromptBuffer{};
    std::array<char, 64> FileNameBuffer{};
    bool bFileNameEdited = false;
    FImGuiTextureHandle PreviewHandle;
    int32 PreviewHandleRevision = -1;
};
} // namespace QK
