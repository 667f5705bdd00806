// The API-keys dialog: rows of masked key fields, the keys file at start-up, "Done" and "Cancel",
// and the line that says a save failed.

#include "Dialogs/QKAPIKeysManager.h"

#include "Dialogs/QKAPIKeysFile.h"
#include "FalAISubsystem.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PrivateFiles.h"
#include "Misc/Paths.h"
#include "UObject/Reflection.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <cstring>

// Keeps API keys in three places: the keys file, the services, and one edit buffer per row. At
// start-up the file's values go to the services through each row's SetKey. Open copies the
// services' keys into the buffers, and drawing changes the buffers alone, so Cancel only has to
// hide the panel. Done runs the other way: buffers to services, then services to file, and the
// dialog closes only once the file is written.
BEGIN_OBJECT_CLASS(UQKAPIKeysManager, "QelmarkAppCore")
END_OBJECT_CLASS()

DEFINE_LOG_CATEGORY_STATIC(LogQKAPIKeys, Log, All);

namespace
{
constexpr int32 APIKeysWidgetId = 17217;

// Zeroing the whole buffer first leaves no tail of a longer, earlier key and supplies the
// terminating zero. The copy has no bound of its own, so QK::MaxAPIKeyBytes must stay below the
// buffer's 256 bytes.
void CopyIntoBuffer(std::array<char, 256>& Buffer, const FString& Text)
{
    Buffer.fill('\0');
    const FString Cut = QK::TruncateUtf8(Text, QK::MaxAPIKeyBytes);
    std::memcpy(Buffer.data(), Cut.data(), Cut.size());
}
} // namespace

FString UQKAPIKeysManager::GetKeysFilePath()
{
    return FPaths::Combine(FPlatformProcess::UserSettingsDir(), "Qelmark2", "apikeys.ini");
}

std::vector<FQKAPIKeyServiceRow> UQKAPIKeysManager::MakeDefaultRows()
{
    std::vector<FQKAPIKeyServiceRow> Rows(1);
    // The service's own short name: the service column has a quarter of a dialog that is 40 % of the
    // viewport wide, about 90 pixels at the window's start size.
    Rows[0].Label = "fal.ai";
    // This name ties the row to its entry in the keys file, for loading and for saving. A changed
    // name no longer finds keys saved under the old one.
    Rows[0].KeyName = "FALAI";
    // The subsystem is looked up on each call instead of being captured, so the row can be built
    // before it exists. Without a subsystem the key reads as empty and a set does nothing.
    Rows[0].GetKey = [] {
        UFalAISubsystem* FalAI = UFalAISubsystem::Get();
        return FalAI ? FalAI->GetAPIKey() : FString();
    };
    Rows[0].SetKey = [](const FString& Key) {
        if (UFalAISubsystem* FalAI = UFalAISubsystem::Get())
            FalAI->SetAPIKey(Key);
    };
    return Rows;
}

// The rows must be in place before LoadKeys, which hands the file's keys to their SetKey
// functions.
void UQKAPIKeysManager::Initialize(const FString& InKeysFilePath)
{
    KeysFilePath = InKeysFilePath;
    CreatePanel("API Keys", APIKeysWidgetId, /*bClosable=*/true, /*bModal=*/true);
    Hide();
    ServiceRows = MakeDefaultRows();
    LoadKeys();
}

// Replaces the rows without reading the keys file again. The new rows' fields stay empty until
// Open fills them from GetKey.
void UQKAPIKeysManager::SetServiceRows(std::vector<FQKAPIKeyServiceRow> Rows)
{
    ServiceRows = std::move(Rows);
    for (FQKAPIKeyServiceRow& Row : ServiceRows)
        Row.EditBuffer.fill('\0');
}

// Refilling every buffer here is what drops edits left behind by Cancel. The error from an earlier
// failed save goes too.
void UQKAPIKeysManager::Open()
{
    for (FQKAPIKeyServiceRow& Row : ServiceRows)
        CopyIntoBuffer(Row.EditBuffer, Row.GetKey ? Row.GetKey() : FString());
    SaveError.clear();
    Show();
}

void UQKAPIKeysManager::ApplyToServices()
{
    for (FQKAPIKeyServiceRow& Row : ServiceRows)
    {
        // The key ends at the first zero byte, and strnlen stops at the buffer's size if there is
        // none. A cleared field therefore passes an empty key.
        if (Row.SetKey)
            Row.SetKey(FString(Row.EditBuffer.data(), ::strnlen(Row.EditBuffer.data(), Row.EditBuffer.size())));
    }
    // SaveKeys reads the keys back through GetKey, so it has to follow the loop above. On failure
    // the return skips Hide, which leaves the dialog open with the error line and a working Done
    // button.
    if (!SaveKeys())
    {
        // The services have the keys now; only the file is missing them, and the user must know.
        SaveError = FString::Printf("Could not save the keys to %s. They work until Qelmark 2 closes; "
                                    "press Done to try again.",
                                    KeysFilePath.c_str());
        return;
    }
    SaveError.clear();
    Hide();
}

// Having no file is normal and passes without a log line; a file that is refused or unreadable is
// logged. In each of these cases the services keep what they have.
void UQKAPIKeysManager::LoadKeys()
{
    if (KeysFilePath.empty() || !FPaths::FileExists(KeysFilePath))
        return;
    // A key file someone else could have written is not taken: it could name a key of theirs.
    if (const FString Why = FPrivateFiles::WhyNotPrivate(KeysFilePath); !Why.empty())
    {
        UE_LOG(LogQKAPIKeys, Warning, "UQKAPIKeysManager: %s is not private (%s); no keys loaded", KeysFilePath.c_str(), Why.c_str());
        return;
    }
    const std::optional<FString> Text = QK::ReadSmallTextFile(KeysFilePath, QK::MaxAPIKeysFileBytes);
    if (!Text)
    {
        UE_LOG(LogQKAPIKeys, Warning, "UQKAPIKeysManager: %s is unreadable or too large; no keys loaded", KeysFilePath.c_str());
        return;
    }
    const QK::FAPIKeyMap Keys = QK::ParseAPIKeysText(*Text);
    for (FQKAPIKeyServiceRow& Row : ServiceRows)
    {
        if (Row.KeyName.empty() || !Row.SetKey)
            continue;
        // A service whose name is not in the file is left alone, not set to an empty key.
        if (const auto Found = Keys.find(Row.KeyName); Found != Keys.end())
            Row.SetKey(Found->second);
    }
}

bool UQKAPIKeysManager::SaveKeys()
{
    if (KeysFilePath.empty())
        return false;
    // Rows without a KeyName cannot be stored and are left out. A named row without GetKey is
    // still listed, with an empty key.
    std::vector<std::pair<FString, FString>> Keys;
    for (const FQKAPIKeyServiceRow& Row : ServiceRows)
    {
        if (!Row.KeyName.empty())
            Keys.emplace_back(Row.KeyName, Row.GetKey ? Row.GetKey() : FString());
    }
    if (!QK::WritePrivateFileAtomically(KeysFilePath, QK::BuildAPIKeysText(Keys)))
    {
        UE_LOG(LogQKAPIKeys, Warning, "UQKAPIKeysManager: could not save the API keys to %s", KeysFilePath.c_str());
        return false;
    }
    return true;
}

// False while an ImGui item is active, such as a key field being typed in. The context is tested
// first because IsAnyItemActive needs one; a shown dialog without a context answers true.
bool UQKAPIKeysManager::WantsKeyboard() const
{
    return IsShown() && !(ImGui::GetCurrentContext() && ImGui::IsAnyItemActive());
}

void UQKAPIKeysManager::DrawRow(size_t Index)
{
    FQKAPIKeyServiceRow& Row = ServiceRows[Index];
    // Each row uses the same "##Key" and "Clear" labels; the index on the ID stack keeps their
    // ImGui IDs apart.
    ImGui::PushID(int(Index));
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(Row.Label.c_str());
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
    ImGuiInputTextFlags Flags = ImGuiInputTextFlags_AutoSelectAll;
    // The flags are needed before the field is drawn, but whether it is active is known only
    // afterwards. The mask thus follows the previous frame's state, and a key shows in clear one
    // frame after its field becomes active.
    if (!RevealedRows[Index])
        Flags |= ImGuiInputTextFlags_Password;
    ImGui::InputText("##Key", Row.EditBuffer.data(), Row.EditBuffer.size(), Flags);
    RevealedRows[Index] = ImGui::IsItemActive() ? 1 : 0;
    ImGui::TableSetColumnIndex(2);
    if (ImGui::Button("Clear", ImVec2(64.0f, 0.0f)))
        Row.EditBuffer[0] = '\0';
    ImGui::SetItemTooltip("Empty this row's input field. Press Done to apply.");
    ImGui::PopID();
}

void UQKAPIKeysManager::DrawContents()
{
    ImGui::PushID("QKAPIKeysManager");
    const ImGuiTableFlags TableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    if (ImGui::BeginTable("##APIKeysTable", 3, TableFlags))
    {
        // The two stretch columns share what the fixed column leaves, in the ratio 25 to 65.
        // Ignoring padding, a 424-pixel table leaves 360, split into 100 and 260. The fixed 64
        // matches the Clear button's width.
        ImGui::TableSetupColumn("Service", ImGuiTableColumnFlags_WidthStretch, 0.25f);
        ImGui::TableSetupColumn("API Key", ImGuiTableColumnFlags_WidthStretch, 0.65f);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 64.0f);
        ImGui::TableHeadersRow();
        // DrawRow indexes RevealedRows without a check, so it must match the row count first.
        // Added entries start at 0, which means masked.
        RevealedRows.resize(ServiceRows.size(), 0);
        for (size_t Index = 0; Index < ServiceRows.size(); ++Index)
            DrawRow(Index);
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (!SaveError.empty())
    {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.4f, 1.0f));
        ImGui::TextWrapped("%s", SaveError.c_str());
        ImGui::PopStyleColor();
        ImGui::Spacing();
    }
    // Two buttons of 96 and the gap between them. With 400 pixels available and a spacing of 8,
    // the shift is 400 - 200 = 200, which right-aligns the pair; in a narrower dialog they stay at
    // the left edge.
    const float ButtonsWidth = 192.0f + ImGui::GetStyle().ItemSpacing.x;
    const float Shift = ImGui::GetContentRegionAvail().x - ButtonsWidth;
    if (Shift > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Shift);
    if (ImGui::Button("Cancel", ImVec2(96.0f, 0.0f)))
        Hide();
    ImGui::SetItemTooltip("Discard any edits and close.");
    ImGui::SameLine();
    if (ImGui::Button("Done", ImVec2(96.0f, 0.0f)))
        ApplyToServices();
    ImGui::SetItemTooltip("Apply the current values to each service's subsystem and close.");
    ImGui::PopID();
}
