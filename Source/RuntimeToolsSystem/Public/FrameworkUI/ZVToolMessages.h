#pragma once

// The messages tools post through the tools framework: each is logged as "[ToolMessage] <text>" at
// Warning, and those meant for the user (notifications, warnings, errors) are also shown on screen
// for a while by the interface frame, newest first. What a running tool says through the tools
// framework goes with it: when the user accepts or cancels it, or another tool replaces it, its
// instructions and warnings leave the screen; what it says while it shuts down (its results), and the
// warnings and errors of a tool that ended itself (the reason), stay for their time. Game thread only.

#include "CoreMinimal.h"
#include "ToolContextInterfaces.h"

#include <deque>

struct FZVToolMessage
{
    FString Text;
    EToolMessageLevel Level = EToolMessageLevel::Internal;
    /** Interface time when it was first drawn; negative until then. */
    double ShownSince = -1.0;
    /** Posted through the tools framework by the tool that is still running. */
    bool bOfRunningTool = false;
};

class FZVToolMessages
{
public:
    /** At most this many messages are on screen; posting another drops the oldest. */
    static constexpr size_t MaxShown = 4;
    /** Seconds a notification stays; warnings and errors stay twice as long. */
    static constexpr double NotificationSeconds = 6.0;

    static FZVToolMessages& Get();

    /** Logs Message and keeps it for the screen when its level is for the user; an empty Message
        removes the kept messages of its level. */
    void Post(const FText& Message, EToolMessageLevel Level);
    /** Post for what the tools framework delivers: between BeginToolRun and EndToolRun the message is
        the running tool's. */
    void PostFromTools(const FText& Message, EToolMessageLevel Level);
    /** A tool is being set up: what the tools framework delivers from now on is its own. */
    void BeginToolRun() { bToolRunning = true; }
    /** The running tool is about to shut down. Its messages leave the screen, but for its warnings and
        errors when bKeepWarnings (the tool asked to end, and they say why); what is left and all later
        messages are no tool's any more. Nothing without a run. */
    void EndToolRun(bool bKeepWarnings);
    /** Draws the kept messages in a window below the menu bar and drops the expired ones. Inside a
        begun ImGui frame; nothing when no message is kept. */
    void Draw();
    void Clear() { Messages.clear(); }

    const std::deque<FZVToolMessage>& GetMessages() const { return Messages; }

    /** The window the messages are drawn in. */
    static constexpr const char* WindowName = "##ZVToolMessages";

private:
    void Keep(const FText& Message, EToolMessageLevel Level, bool bOfRunningTool);
    static bool IsShownToUser(EToolMessageLevel Level);
    static double SecondsShown(EToolMessageLevel Level);
    void DropExpired(double Now);

    std::deque<FZVToolMessage> Messages;
    bool bToolRunning = false;
};
