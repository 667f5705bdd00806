// The weights manager: the list, deleting, and the dialog's drawing.

#include "Weights/QKWeightsManager.h"

#include "MLWeightsDownloaderSubsystem.h"
#include "UObject/Reflection.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

// Lists the weights files on disk and deletes the one the user selects. Refresh rebuilds List from
// the weights folder, and the drawing methods show it as a table, a summary and a row of buttons.
// SelectedEntryIndex is a position in the current List, set by clicking a row and used by
// DeleteSelected, so it has to be checked whenever List changes. Initialize builds the hidden
// panel but scans nothing; the rows come from Refresh.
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
}

void UQKWeightsManager::Refresh()
{
    const FString Folder = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
    List = QK::BuildWeightsList(Folder);
    // Keeps the selection in range after the list shrinks: deleting row 2 of three leaves row 1
    // selected, and an empty list gives -1, meaning none. The position is kept and not the name,
    // so after a deletion in the middle the following file becomes selected.
    if (SelectedEntryIndex >= int32(List.Entries.size()))
        SelectedEntryIndex = int32(List.Entries.size()) - 1;
}

bool UQKWeightsManager::DeleteSelected()
{
    if (SelectedEntryIndex < 0 || SelectedEntryIndex >= int32(List.Entries.size()))
        return false;
    // This reference points into List, which Refresh replaces, so it must not be used after that
    // call.
    const FQKWeightsFileEntry& Entry = List.Entries[size_t(SelectedEntryIndex)];
    std::error_code Error;
    bool bDeleted = false;
    // A file that has gone since the last scan is skipped without a warning; the result is false
    // and the Refresh below drops its row.
    if (!Entry.FilePath.empty() && std::filesystem::is_regular_file(Entry.FilePath.c_str(), Error))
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

FString UQKWeightsManager::GetSummary() const
{
    char Line[128];
    const int32 Count = int32(List.Entries.size());
    // Files of unknown size are counted here but add nothing to the total.
    std::snprintf(Line, sizeof(Line), "%d file%s    %s total", Count, Count == 1 ? "" : "s",
                  QK::FormatByteSize(List.TotalBytes).c_str());
    return Line;
}

bool UQKWeightsManager::WantsKeyboard() const
{
    // Leaves the keyboard to an ImGui item while one is active. The context is tested first
    // because IsAnyItemActive needs a current one.
    return IsShown() && !(ImGui::GetCurrentContext() && ImGui::IsAnyItemActive());
}

void UQKWeightsManager::DrawTable()
{
    const ImGuiTableFlags Flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp |
                                  ImGuiTableFlags_ScrollY;
    // EndTable may be called only when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("##WeightsTable", 3, Flags, ImVec2(ImGui::GetContentRegionAvail().x, 380.0f)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("File", ImGuiTableColumnFlags_WidthStretch, 0.5f);
    ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthStretch, 0.3f);
    ImGui::TableSetupColumn("Size", ImGuiTableColumnFlags_WidthStretch, 0.2f);
    ImGui::TableHeadersRow();
    for (size_t Index = 0; Index < List.Entries.size(); ++Index)
    {
        const FQKWeightsFileEntry& Entry = List.Entries[Index];
        ImGui::PushID(int(Index));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (ImGui::Selectable(Entry.FileName.c_str(), int32(Index) == SelectedEntryIndex, ImGuiSelectableFlags_SpanAllColumns))
            SelectedEntryIndex = int32(Index);
        // The tooltip belongs to the last item drawn, so this has to follow the Selectable
        // directly.
        ImGui::SetItemTooltip("%s", Entry.FilePath.c_str());
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(QK::GetWeightsKindLabel(Entry.Category));
        ImGui::TableSetColumnIndex(2);
        ImGui::TextUnformatted(QK::FormatByteSize(Entry.FileSize).c_str());
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// The delete and refresh clicks are only noted while drawing and carried out at the end, since
// both replace List and may move the selection.
void UQKWeightsManager::DrawButtons()
{
    // Computed once, so that BeginDisabled and EndDisabled see the same answer and stay paired.
    const bool bValidSelection = SelectedEntryIndex >= 0 && SelectedEntryIndex < int32(List.Entries.size());
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.2f, 0.2f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.85f, 0.3f, 0.3f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.55f, 0.15f, 0.15f, 1.0f));
    if (!bValidSelection)
        ImGui::BeginDisabled();
    const bool bDelete = ImGui::Button("Delete Selected", ImVec2(170.0f, 0.0f));
    if (!bValidSelection)
        ImGui::EndDisabled();
    // Matches the three pushes above and comes before the next button, so only the delete button
    // is red.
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
    // Deleting already ends in a Refresh, so one action is enough.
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
    // The summary and buttons are drawn for an empty list too, so Refresh stays within reach when
    // files appear later.
    ImGui::TextUnformatted(GetSummary().c_str());
    ImGui::Spacing();
    DrawButtons();
    ImGui::PopID();
}
