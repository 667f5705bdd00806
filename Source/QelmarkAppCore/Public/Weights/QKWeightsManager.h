#pragma once

// UQKWeightsManager: the "Weights Manager" dialog. It lists the weight files on disk and every known
// weight file that is not downloaded yet (QKWeightsList.h), with kind and size; it deletes the
// selected file and downloads a missing one through the weights downloader, showing the download's
// progress with a "Cancel" button (a cancelled or broken download resumes from its partial file the
// next time) and saying why a download failed. Game thread only.

#include "Dialogs/QKAppDialog.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "Weights/QKWeightsList.h"

class UQKWeightsManager : public UQKAppDialog
{
    OBJECT_BODY(UQKWeightsManager, UQKAppDialog)

    /** Creates the hidden panel "Weights Manager" (closable, modal) and its download progress. */
    void Initialize();
    /** Re-reads the weights folder; keeps the selection in range (-1 when the list is empty). */
    void Refresh();
    /** Deletes the selected file when it is on disk (read-only too), then refreshes. True when deleted. */
    bool DeleteSelected();
    /** Starts the download of entry Index when it is a known file not on disk and nothing else is
        downloading. True when started. */
    bool StartDownload(int32 Index);
    /** Stops the running download; its partial file stays. */
    void CancelDownload();
    bool IsDownloading() const { return !ActiveDownloadURL.empty(); }

    const FQKWeightsList& GetList() const { return List; }
    int32 GetSelectedEntryIndex() const { return SelectedEntryIndex; }
    void SetSelectedEntryIndex(int32 Index) { SelectedEntryIndex = Index; }
    /** Why the last download did not complete; empty after a success. */
    const FString& GetLastError() const { return LastError; }
    UQKWeightsDownloadDialog* GetDownloadDialog() const { return DownloadDialog.Get(); }
    /** The summary line: "%d file%s    %s total". */
    FString GetSummary() const;

    void DrawContents() override;
    bool WantsKeyboard() const override;

private:
    void OnDownloadReport(const FMLWeightsDownloadResult& Report);
    void DrawTable();
    void DrawButtons();

    FQKWeightsList List;
    int32 SelectedEntryIndex = -1;
    TObjectPtr<UQKWeightsDownloadDialog> DownloadDialog;
    FString ActiveDownloadURL;
    FString LastError;
};
