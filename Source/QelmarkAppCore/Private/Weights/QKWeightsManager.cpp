// The weights manager: the list, deleting, downloading with progress, and the dialog's drawing.

#include "Weights/QKWeightsManager.h"

#include "MLWeightsDownloaderSubsystem.h"
#include "UObject/Reflection.h"
#include "Weights/QKWeightsDownloadDialog.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

BEGIN_OBJECT_CLASS(UQKWeightsManager, "QelmarkAppCore")
END_OBJECT_CLASS()

DEFINE_LOG_CATEGORY_STATIC(LogQKWeightsManager, Log, All);

namespace
{
constexpr int32 WeightsManagerWidgetId = 17239;
}

void UQKWeightsManager::Initialize()
{
    CreatePanel("Weights Manager", WeightsManagerWidgetId, /*bClosable=*/true, /*bModal=*/true);
    Hide();
    DownloadDialog = NewObject<UQKWeightsDownloadDialog>(this);
    DownloadDialog->Initialize();
    TWeakObjectPtr<UQKWeightsManager> WeakThis(this);
    DownloadDialog->OnCancel = [WeakThis] {
        if (UQKWeightsManager* Manager = WeakThis.Get())
            Manager->CancelDownload();
    };
}

void UQKWeightsManager::Refresh()
{
    const FString Folder = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
    List = QK::BuildWeightsList(Folder);
    if (SelectedEntryIndex >= int32(List.Entries.size()))
        SelectedEntryIndex = int32(List.Entries.size()) - 1;
}

bool UQKWeightsManager::DeleteSelected()
{
    if (SelectedEntryIndex < 0 || SelectedEntryIndex >= int32(List.Entries.size()))
        return false;
    const FQKWeightsFileEntry& Entry = List.Entries[size_t(SelectedEntryIndex)];
    std::error_code Error;
    bool bDeleted = false;
    if (Entry.bPresent && !Entry.FilePath.empty() && std::filesystem::is_regular_file(Entry.FilePath.c_str(), Error))
    {
        // Deleting needs write access to the folder, not to the file: read-only files go too.
        bDeleted = std::filesystem::remove(Entry.FilePath.c_str(), Error);
        if (!bDeleted)
            UE_LOG(LogQKWeightsManager, Warning, "UQKWeightsManager: could not delete %s: %s", Entry.FilePath.c_str(),
                   Error.message().c_str());
    }
    Refresh();
    return bDeleted;
}

bool UQKWeightsManager::StartDownload(int32 Index)
{
    UMLWeightsDownloaderSubsystem* Downloader = UMLWeightsDownloaderSubsystem::Get();
    if (!Downloader || IsDownloading() || Index < 0 || Index >= int32(List.Entries.size()))
        return false;
    const FQKWeightsFileEntry& Entry = List.Entries[size_t(Index)];
    if (!Entry.Known || Entry.bPresent)
        return false;
    ActiveDownloadURL = QK::GetWeightFileURL(*Entry.Known);
    LastError.clear();
    TWeakObjectPtr<UQKWeightsManager> WeakThis(this);
    // The callback may run before RequestDownload returns (a failure found at once).
    Downloader->RequestDownload(ActiveDownloadURL, Entry.FileName, [WeakThis](const FMLWeightsDownloadResult& Report) {
        if (UQKWeightsManager* Manager = WeakThis.Get())
            Manager->OnDownloadReport(Report);
    });
    return true;
}

void UQKWeightsManager::CancelDownload()
{
    if (!IsDownloading())
        return;
    if (UMLWeightsDownloaderSubsystem* Downloader = UMLWeightsDownloaderSubsystem::Get())
        Downloader->CancelDownload(ActiveDownloadURL);
}

void UQKWeightsManager::OnDownloadReport(const FMLWeightsDownloadResult& Report)
{
    if (DownloadDialog)
        DownloadDialog->OnDownloadProgress(Report);
    if (Report.Status == EMLWeightsDownloadStatus::Completed || Report.Status == EMLWeightsDownloadStatus::Failed)
    {
        ActiveDownloadURL.clear();
        if (Report.Status == EMLWeightsDownloadStatus::Failed)
        {
            LastError = Report.Error == "cancelled"
                            ? "Download of " + Report.FileName + " cancelled; it continues from where it stopped next time."
                            : "Download of " + Report.FileName + " failed: " + Report.Error;
        }
        Refresh();
    }
}

FString UQKWeightsManager::GetSummary() const
{
    char Line[128];
    std::snprintf(Line, sizeof(Line), "%d file%s    %s total", List.PresentCount, List.PresentCount == 1 ? "" : "s",
                  QK::FormatByteSize(List.TotalBytes).c_str());
    return Line;
}

bool UQKWeightsManager::WantsKeyboard() const
{
    return IsShown() && !(ImGui::GetCurrentContext() && ImGui::IsAnyItemActive());
}

void UQKWeightsManager::DrawTable()
{
    const ImGuiTableFlags Flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp |
                                  ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("##WeightsTable", 4, Flags, ImVec2(ImGui::GetContentRegionAvail().x, 380.0f)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("File", ImGuiTableColumnFlags_WidthStretch, 0.45f);
    ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthStretch, 0.25f);
    ImGui::TableSetupColumn("Size", ImGuiTableColumnFlags_WidthStretch, 0.15f);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthStretch, 0.15f);
    ImGui::TableHeadersRow();
    int32 DownloadIndex = -1;
    for (size_t Index = 0; Index < List.Entries.size(); ++Index)
    {
        const FQKWeightsFileEntry& Entry = List.Entries[Index];
        ImGui::PushID(int(Index));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (!Entry.bPresent)
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        if (ImGui::Selectable(Entry.FileName.c_str(), int32(Index) == SelectedEntryIndex))
            SelectedEntryIndex = int32(Index);
        if (!Entry.bPresent)
            ImGui::PopStyleColor();
        ImGui::SetItemTooltip("%s%s%s", Entry.FilePath.c_str(), Entry.Known ? "\n" : "", Entry.Known ? Entry.Known->Model : "");
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(QK::GetWeightsKindLabel(Entry.Category));
        ImGui::TableSetColumnIndex(2);
        ImGui::TextUnformatted(Entry.bPresent ? QK::FormatByteSize(Entry.FileSize).c_str() : (Entry.bPartial ? "partial" : "-"));
        ImGui::TableSetColumnIndex(3);
        if (Entry.bPresent)
        {
            ImGui::TextDisabled("on disk");
        }
        else if (Entry.Known)
        {
            if (IsDownloading())
                ImGui::BeginDisabled();
            if (ImGui::SmallButton(Entry.bPartial ? "Resume" : "Download"))
                DownloadIndex = int32(Index);
            if (IsDownloading())
                ImGui::EndDisabled();
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    if (DownloadIndex >= 0)
        StartDownload(DownloadIndex);
}

void UQKWeightsManager::DrawButtons()
{
    const bool bValidSelection = SelectedEntryIndex >= 0 && SelectedEntryIndex < int32(List.Entries.size()) &&
                                 List.Entries[size_t(SelectedEntryIndex)].bPresent;
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.2f, 0.2f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.85f, 0.3f, 0.3f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.55f, 0.15f, 0.15f, 1.0f));
    if (!bValidSelection)
        ImGui::BeginDisabled();
    const bool bDelete = ImGui::Button("Delete Selected", ImVec2(170.0f, 0.0f));
    if (!bValidSelection)
        ImGui::EndDisabled();
    ImGui::PopStyleColor(3);
    ImGui::SetItemTooltip("Permanently delete the selected weights file from disk. It will be re-downloaded on demand "
                          "the next time a tool needs it.");
    ImGui::SameLine();
    const bool bRefresh = ImGui::Button("Refresh", ImVec2(96.0f, 0.0f));
    ImGui::SetItemTooltip("Re-scan the weights directory.");
    ImGui::SameLine();
    const float Shift = ImGui::GetContentRegionAvail().x - 96.0f;
    if (Shift > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Shift);
    if (ImGui::Button("Done", ImVec2(96.0f, 0.0f)))
        Hide();
    ImGui::SetItemTooltip("Close the Weights Manager.");
    if (bDelete)
        DeleteSelected();
    else if (bRefresh)
        Refresh();
}

void UQKWeightsManager::DrawContents()
{
    ImGui::PushID("QKWeightsManager");
    if (List.Entries.empty())
    {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::TextDisabled("(no weights files on disk)");
        ImGui::TextDisabled("ML weights are downloaded on demand the first time you use a tool that needs them.");
    }
    else
    {
        DrawTable();
    }
    ImGui::Spacing();
    ImGui::TextUnformatted(GetSummary().c_str());
    if (IsDownloading() && DownloadDialog)
    {
        ImGui::Spacing();
        DownloadDialog->DrawContents();
    }
    else if (!LastError.empty())
    {
        ImGui::Spacing();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(0.95f, 0.55f, 0.35f, 1.0f), "%s", LastError.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::Spacing();
    DrawButtons();
    ImGui::PopID();
}
