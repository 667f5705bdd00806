/*
 * Keeps a list of named commands and runs the one that a typed line asks for. The line is split at
 * spaces; its first word is matched without regard to case and the rest become the arguments.
 * Registration returns the id that later removes the entry.
 */
#include "HAL/ConsoleManager.h"

IConsoleManager& IConsoleManager::Get()
{
    static IConsoleManager Manager;
    return Manager;
}

int32 IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help, FCommand Command)
{
    const int32 Id = NextId++;
    Commands.push_back(FEntry{Id, Name ? Name : "", Help ? Help : "", std::move(Command)});
    return Id;
}

void IConsoleManager::UnregisterConsoleObject(int32 Id)
{
    std::erase_if(Commands, [Id](const FEntry& Entry) { return Entry.Id == Id; });
}

bool IConsoleManager::ProcessUserConsoleInput(const char* Line)
{
    std::vector<FString> Words;
    FString(Line ? Line : "").TrimStartAndEnd().ParseIntoArray(Words, " ", true);
    if (Words.empty())
    {
        return false;
    }
    const FString Name = Words.front();
    Words.erase(Words.begin());
    // The first match in registration order wins, so a later command of the same name is reached
    // only after the earlier one is gone.
    for (const FEntry& Entry : Commands)
    {
        if (Entry.Name.Equals(Name, ESearchCase::IgnoreCase))
        {
            const FCommand Command = Entry.Command;  // the command may unregister itself
            Command(Words);
            return true;
        }
    }
    return false;
}
