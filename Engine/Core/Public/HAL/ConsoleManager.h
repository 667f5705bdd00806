#pragma once

// Console commands: named handlers that text such as "t.MaxFPS 60" runs.

#include "Containers/String.h"

#include <functional>
#include <vector>

class IConsoleManager
{
public:
    using FCommand = std::function<void(const std::vector<FString>& Arguments)>;

    static IConsoleManager& Get();

    /** Registers a command (names compare without regard to case); returns an id for unregistering. */
    int32 RegisterConsoleCommand(const char* Name, const char* Help, FCommand Command);
    void UnregisterConsoleObject(int32 Id);
    /** Runs the command named by the first word with the other words as arguments; false when no command
        has that name. */
    bool ProcessUserConsoleInput(const char* Line);

private:
    struct FEntry
    {
        int32 Id;
        FString Name;
        FString Help;
        FCommand Command;
    };
    std::vector<FEntry> Commands;
    int32 NextId = 1;
};
