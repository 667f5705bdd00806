#pragma once

// UQKWeightsDownloadDialog: "Downloading Weights", the progress of a weights download with a
// "Cancel" button. It follows the downloader's reports (OnDownloadProgress): a start shows it, a
// completion or failure hides it, and Cancel (or Escape) hides it and calls OnCancel, which stops the
// download; its partial file stays for a resume. Game thread only.

#include "Dialogs/QKAppDialog.h"
#include "MLWeightsDownloadTypes.h"
#include "ZorvaneUI/PanelPlacement.h"

#include <functional>

class UQKWeightsDownloadDialog : public UQKAppDialog
{
    OBJECT_BODY(UQKWeightsDownloadDialog, UQKAppDialog)

    /** Creates the hidden panel (once). */
    void Initialize();
    /** Hides the panel and calls OnCancel when bound. */
    void Cancel();
    /** Takes one download report. */
    void OnDownloadProgress(const FMLWeightsDownloadResult& Report);
    /** True while a download is in progress. */
    bool WantsFocus() const { return bDownloadingWeights; }

    /** The progress line the dialog shows. */
    FString GetStatusLine() const;
    float GetProgress() const { return DownloadProgress; }

    std::function<void()> OnCancel;

    void DrawContents() override;
    bool WantsKeyboard() const override { return bDownloadingWeights; }
    void HandleEscape() override { Cancel(); }

private:
    bool bDownloadingWeights = false;
    int32 DownloadFileIndex = 0;
    int32 DownloadFileCount = 0;
    int64 DownloadBytesReceived = 0;
    int64 DownloadTotalBytes = 0;
    float DownloadProgress = 0.0f;
    FString DownloadFileName;
    bool bShown = false;
    bool bInitialized = false;
};

namespace QK
{
/** Where a download dialog sits: centred on the viewport, 40 font sizes wide at least, fitted. */
ZV::PanelPlacement MakeDownloadDialogPlacement();
} // namespace QK
