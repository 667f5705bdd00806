#pragma once

// The process's folders and the small process services engine-style code asks the platform for.

#include "Containers/String.h"

class FEvent;

struct FPlatformProcess
{
    /** The account's home folder: $HOME when it is an absolute path, else the one the password
        database gives the account, else NoHomeDir. Never a shared folder such as /tmp, since the
        per-user files (API keys among them) live under it. */
    static FString HomeDir();
    /** Where an account without any home folder gets one: a folder that does not exist, so that
        per-user files fail to save, visibly, instead of landing where others can reach them. */
    static constexpr const char* NoHomeDir = "/nonexistent";
    /** The per-user settings folder with a trailing '/': $XDG_DATA_HOME, else ~/.local/share. The system
        keeps its per-user files in its "Qelmark2" folder inside it. */
    static FString UserSettingsDir();
    /** The folder holding the running executable, with a trailing '/'. */
    static FString BaseDir();
    /** The running executable's full path. */
    static FString ExecutablePath();
    static void Sleep(float Seconds);
    static uint32 GetCurrentProcessId();
    /** An event from the pool (auto-reset unless bManualReset); give it back with ReturnSynchEventToPool. */
    static FEvent* GetSynchEventFromPool(bool bManualReset = false);
    static void ReturnSynchEventToPool(FEvent* Event);
};

struct FPlatformTime
{
    /** Seconds on a monotonic clock. */
    static double Seconds();
};
