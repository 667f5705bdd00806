// The weights-download dialog: download reports in, a progress line, a bar and "Cancel" out.

#include "Weights/QKWeightsDownloadDialog.h"

#include "UObject/Reflection.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <algorithm>
#include <cstdio>

// Shows the state of a weights download and lets the user stop it. OnDownloadProgress copies each
// report into the dialog's fields and shows or hides the panel by status; DrawContents and
// GetStatusLine then work from those fields alone, with bDownloadingWeights choosing between the
// live and the greyed look. The button leads to Cancel, which hides the panel and calls OnCancel.
// Initialize creates the panel, so it has to run before the rest.
BEGIN_OBJECT_CLASS(UQKWeightsDownloadDialog, "QelmarkAppCore")
END_OBJECT_CLASS()

DEFINE_LOG_CATEGORY_STATIC(LogQKWeights, Log, All);

namespace
{
constexpr int32 DownloadDialogWidgetId = 17220;
}

void UQKWeightsDownloadDialog::Initialize()
{
    // A repeated call would otherwise create a second panel.
    if (bInitialized)
        return;
    bInitialized = true;
    CreatePanel("Downloading Weights", DownloadDialogWidgetId, /*bClosable=*/false, /*bModal=*/false);
    Panel->HasAdvancedOptions = false;
    Hide();
}

void UQKWeightsDownloadDialog::Cancel()
{
    Hide();
    bShown = false;
    // The callback is optional, and it runs last so that it finds the dialog already hidden.
    if (OnCancel)
        OnCancel();
}

void UQKWeightsDownloadDialog::OnDownloadProgress(const FMLWeightsDownloadResult& Report)
{
    // Any status other than these two clears the flag, which greys the status line and disables
    // the button.
    bDownloadingWeights = Report.Status == EMLWeightsDownloadStatus::Started || Report.Status == EMLWeightsDownloadStatus::Progress;
    DownloadFileName = Report.FileName;
    DownloadFileIndex = Report.FileIndex;
    DownloadFileCount = Report.FileCount;
    DownloadBytesReceived = Report.BytesReceived;
    DownloadTotalBytes = Report.TotalBytes;
    DownloadProgress = std::clamp(Report.Progress, 0.0f, 1.0f);
    switch (Report.Status)
    {
    case EMLWeightsDownloadStatus::Started:
        Show();
        bShown = true;
        break;
    case EMLWeightsDownloadStatus::Progress:
        // Opens the panel when no Started report came first, while later reports skip the repeated
        // Show.
        if (!bShown)
        {
            Show();
            bShown = true;
        }
        break;
    case EMLWeightsDownloadStatus::Completed:
    case EMLWeightsDownloadStatus::Failed:
        Hide();
        bShown = false;
        if (Report.Status == EMLWeightsDownloadStatus::Failed && !Report.Error.empty())
            UE_LOG(LogQKWeights, Log, "QKMeshSegmentDownloadDialog: download failed (%s): %s", Report.FileName.c_str(),
                   Report.Error.c_str());
        break;
    }
}

// With index 0, count 2 and 52428800 of 104857600 bytes, the line starts "1/2", then gives the
// name and "50.0 / 100.0 MB".
FString UQKWeightsDownloadDialog::GetStatusLine() const
{
    if (!bDownloadingWeights)
        return "(connecting...)";
    char Line[512];
    // A count of zero is shown as one, so the first file reads "1/1" and not "1/0".
    const int32 Count = std::max(DownloadFileCount, 1);
    if (DownloadTotalBytes > 0)
    {
        // A very long file name is cut at the buffer's end, and the sizes after it are lost first.
        std::snprintf(Line, sizeof(Line), "%d/%d  %s   %.1f / %.1f MB", DownloadFileIndex + 1, Count,
                      DownloadFileName.c_str(), double(DownloadBytesReceived) / 1048576.0,
                      double(DownloadTotalBytes) / 1048576.0);
    }
    else
    {
        std::snprintf(Line, sizeof(Line), "%d/%d  %s...", DownloadFileIndex + 1, Count,
                      DownloadFileName.empty() ? "(starting)" : DownloadFileName.c_str());
    }
    return Line;
}

void UQKWeightsDownloadDialog::DrawContents()
{
    ImGui::PushID("QKMeshSegmentDownloadDialog");
    const FString Line = GetStatusLine();
    if (bDownloadingWeights)
        ImGui::TextUnformatted(Line.c_str());
    else
        ImGui::TextDisabled("%s", Line.c_str());
    ImGui::Spacing();
    ImGui::ProgressBar(DownloadProgress, ImVec2(-1.0f, 0.0f));
    ImGui::Spacing();
    // Right-aligns the 96-pixel button: 300 pixels of free width give a shift of 204, while a
    // width under 96 leaves it at the left.
    const float Shift = ImGui::GetContentRegionAvail().x - 96.0f;
    if (Shift > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Shift);
    if (!bDownloadingWeights)
        ImGui::BeginDisabled();
    if (ImGui::Button("Cancel", ImVec2(96.0f, 0.0f)))
        Cancel();
    if (!bDownloadingWeights)
        ImGui::EndDisabled();
    ImGui::PopID();
}

namespace QK
{
ZV::PanelPlacement MakeDownloadDialogPlacement()
{
    ZV::PanelPlacement Placement;
    Placement.Mode = 1;
    Placement.Anchor = {0.5f, 0.5f};
    Placement.Pivot = {0.5f, 0.5f};
    Placement.MinWidth = 40;
    Placement.AutoWidth = true;
    Placement.AutoHeight = true;
    return Placement;
}
} // namespace QK
