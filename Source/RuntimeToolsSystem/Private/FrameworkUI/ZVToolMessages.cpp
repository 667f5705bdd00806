/*
 * Keeps a bounded list of messages for the user and draws them in one borderless window at the top
 * centre of the main viewport. Post and PostFromTools both end in Keep, which logs, filters by
 * level and drops the oldest when the list is full. Draw removes expired messages, then stamps and
 * shows the rest with the newest on top. Messages from a running tool carry a mark, by which
 * EndToolRun finds them.
 */
#include "FrameworkUI/ZVToolMessages.h"

#include "Logging/Log.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <algorithm>

namespace
{
// The messages keep to the middle half of the view: a long one wraps there instead of running
// under the statistics overlay at the top right or past the window's edge.
constexpr float ShareOfViewWidth = 0.5f;
} // namespace

FZVToolMessages& FZVToolMessages::Get()
{
    static FZVToolMessages Instance;
    return Instance;
}

bool FZVToolMessages::IsShownToUser(EToolMessageLevel Level)
{
    // Relies on the order of the enum values: levels declared below UserNotification are logged
    // but not shown.
    return Level >= EToolMessageLevel::UserNotification;
}

double FZVToolMessages::SecondsShown(EToolMessageLevel Level)
{
    return Level == EToolMessageLevel::UserNotification ? NotificationSeconds : 2.0 * NotificationSeconds;
}

void FZVToolMessages::Post(const FText& Message, EToolMessageLevel Level)
{
    Keep(Message, Level, false);
}

void FZVToolMessages::PostFromTools(const FText& Message, EToolMessageLevel Level)
{
    Keep(Message, Level, bToolRunning);
}

// Removes the messages of the run that is ending. With bKeepWarnings, those at warning level or
// above stay and then expire like ordinary ones.
void FZVToolMessages::EndToolRun(bool bKeepWarnings)
{
    if (!bToolRunning)
    {
        return;
    }
    bToolRunning = false;
    std::erase_if(Messages, [bKeepWarnings](const FZVToolMessage& Kept)
                  { return Kept.bOfRunningTool && !(bKeepWarnings && Kept.Level >= EToolMessageLevel::UserWarning); });
    for (FZVToolMessage& Kept : Messages)
    {
        // The survivors lose their mark, or the end of the next tool run could remove them.
        Kept.bOfRunningTool = false;
    }
}

void FZVToolMessages::Keep(const FText& Message, EToolMessageLevel Level, bool bOfRunningTool)
{
    const FString Text = Message.ToString();
    if (Text.empty())
    {
        // An empty message takes back what was said at its level.
        std::erase_if(Messages, [Level](const FZVToolMessage& Kept) { return Kept.Level == Level; });
        return;
    }
    // Logged before the level check, so messages that are not shown still reach the log.
    UE_LOG(LogTemp, Warning, "[ToolMessage] %s", Text.c_str());
    if (!IsShownToUser(Level))
    {
        return;
    }
    if (Messages.size() >= MaxShown)
    {
        Messages.pop_front();
    }
    // The -1.0 means not drawn yet; Draw replaces it with the time of the first showing.
    Messages.push_back({Text, Level, -1.0, bOfRunningTool});
}

void FZVToolMessages::DropExpired(double Now)
{
    // A message that has not been drawn does not expire, however long it waits.
    std::erase_if(Messages, [Now](const FZVToolMessage& Message)
                  { return Message.ShownSince >= 0.0 && Now - Message.ShownSince > SecondsShown(Message.Level); });
}

void FZVToolMessages::Draw()
{
    const double Now = ImGui::GetTime();
    DropExpired(Now);
    if (Messages.empty())
    {
        return;
    }
    const ImGuiViewport* Viewport = ImGui::GetMainViewport();
    // The pivot of 0.5 centres the window on that point: in a view 1600 wide starting at x 0 it is
    // centred on 800 and at most 800 wide.
    ImGui::SetNextWindowPos(ImVec2(Viewport->WorkPos.x + Viewport->WorkSize.x * 0.5f, Viewport->WorkPos.y + 8.0f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const float MaxWidth = Viewport->WorkSize.x * ShareOfViewWidth;
    // Kept at 1 or more, because a very narrow view would otherwise give a zero or negative width.
    const float WrapWidth = std::max(1.0f, MaxWidth - 2.0f * ImGui::GetStyle().WindowPadding.x);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(MaxWidth, Viewport->WorkSize.y - 8.0f));
    const ImGuiWindowFlags Flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
    bool bDismissed = false;
    if (ImGui::Begin(WindowName, nullptr, Flags))
    {
        // Above every panel, however the user has ordered them since the last message.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // The wrap position is local to the window, so the width is added to the cursor's starting
        // x.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + WrapWidth);
        for (auto Message = Messages.rbegin(); Message != Messages.rend(); ++Message)
        {
            if (Message->ShownSince < 0.0)
            {
                Message->ShownSince = Now;
            }
            const ImVec4 Color = Message->Level == EToolMessageLevel::UserError     ? ImVec4(1.0f, 0.35f, 0.3f, 1.0f)
                                 : Message->Level == EToolMessageLevel::UserWarning ? ImVec4(1.0f, 0.8f, 0.25f, 1.0f)
                                                                                    : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
            ImGui::PushStyleColor(ImGuiCol_Text, Color);
            ImGui::TextUnformatted(Message->Text.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::PopTextWrapPos();
        // A click on the messages dismisses them.
        bDismissed = ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    }
    // ImGui requires End after Begin whatever Begin returned, so it stands outside the block.
    ImGui::End();
    if (bDismissed)
    {
        Messages.clear();
    }
}
