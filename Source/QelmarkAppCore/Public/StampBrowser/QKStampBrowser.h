#pragma once

// UQKStampBrowser: the "Stamps" dialog. It shows the stamps of the user's stamps folder as a grid of
// thumbnails with a detail pane, deletes a stamp's description, and in its "Vibe" mode makes a new
// stamp: an image generated from a text prompt by the local diffusion service, optionally matted
// (background removal or alpha from brightness), a file name proposed by a local text generator,
// and the stamp pair (PNG and UTF-8 JSON) written into the stamps folder under a unique, sanitised
// name. Every service call completes on the game thread and finds the browser through a weak
// pointer, so a browser that is gone is never touched. Game thread only.

#include "Dialogs/QKAppDialog.h"
#include "StampBrowser/QKStampTextGenerator.h"
#include "Tools/Stamps/QKStampLibrary.h"

#include "Image/Image.h"
#include "MLWeightsDownloadTypes.h"
#include "UObject/ObjectPtr.h"

#include <memory>
#include <vector>

class UTexture2D;
namespace QK
{
class FStampBrowserView;
}

/** How a generated image gets its alpha. */
enum class EQKStampMatte : uint8
{
    None = 0,
    RemBG = 1,
    Value = 2,
};

/** What Create writes into the stamp's description. */
enum class EQKStampOutputType : uint8
{
    RGB = 0,
    Alpha = 1,
};

class UQKStampBrowser : public UQKAppDialog
{
    OBJECT_BODY(UQKStampBrowser, UQKAppDialog)

    static constexpr int32 WidgetId = 17218;
    /** The name Create falls back on when neither the user nor the text generator gave one. */
    static constexpr const char* DefaultStampName = "VibeStamp";

    /** Binds the text generator every browser asks for file names; an unbound one turns it off. */
    static void SetTextGenerator(FQKStampTextGenerator Generator);
    static const FQKStampTextGenerator& GetTextGenerator();

    /** Loads the user's stamps folder (created when missing), creates the hidden "Stamps" panel,
        follows the services' weights downloads and takes the Vibe defaults of VibeModel. */
    void Initialize();
    /** Rescans, drops the thumbnails, keeps the selection in range and shows the panel. */
    void Open();
    /** Deletes the selected stamp's description (the image stays) and rescans. */
    void DeleteSelectedStamp();
    /** Starts generating an image from Prompt (nothing while a generation runs). */
    void Generate(const FString& Prompt);
    /** Writes the generated image as a new stamp pair; false (logged) when nothing was written. */
    bool CreateStamp(const FString& RequestedName);

    /** Sets VibeModel and its default size, steps and guidance. */
    void SelectVibeModel(uint8 Model);
    /** Takes a new image as the generated one (pixels, preview texture, revision). */
    void ShowGeneratedImage(const FImage& Image);
    bool HasValidGeneratedImage() const;
    /** Rescans the library, drops the thumbnails and keeps the selection in range. */
    void RefreshStamps();
    /** The download report handler of the services. */
    void HandleWeightsDownload(const FMLWeightsDownloadResult& Report);

    void DrawContents() override;
    /** The panel's menu bar: "Delete Stamp", "Show Checker", "Vibe Stamp" and the detail toggle. */
    void DrawMenuBar();
    bool WantsKeyboard() const override;

    std::shared_ptr<FQKStampLibrary> GetStampLibrary() const { return StampLibrary; }
    std::shared_ptr<QK::FStampBrowserView> GetView() const;

    std::shared_ptr<FQKStampLibrary> StampLibrary;
    int32 SelectedStampIndex = -1;
    bool bShowDetails = true;
    bool bShowChecker = true;
    bool bVibeMode = false;
    std::vector<FColor> GeneratedPixels;
    int32 GeneratedWidth = 0;
    int32 GeneratedHeight = 0;
    TObjectPtr<UTexture2D> PreviewTexture;
    int32 PreviewRevision = 0;
    bool bGenerating = false;
    uint8 VibeModel = 4;
    int32 VibeSize = 512;
    int32 VibeSteps = 4;
    float VibeCfg = 1.0f;
    int32 VibeSeed = 0;
    EQKStampMatte VibeMatte = EQKStampMatte::RemBG;
    EQKStampOutputType VibeOutputType = EQKStampOutputType::RGB;
    bool bDownloadingWeights = false;
    int32 DownloadFileIndex = 0;
    int32 DownloadFileCount = 0;
    int64 DownloadBytesReceived = 0;
    int64 DownloadTotalBytes = 0;
    float DownloadProgress = 0.0f;
    FString DownloadFileName;
    FString SuggestedFileName;
    int32 FileNameRequestSerial = 0;
    FString LastPrompt;

private:
    void ClampSelection();
    void ReleaseThumbnails();
    void RequestFileNameSuggestion(const FString& Prompt);
    void OnImageGenerated(bool bSuccess, const FImage& Image);
    void FinishGeneration(const FImage* Image);
};
