// The process's folders (the home and per-user folders from the environment and the password
// database, the executable's folder), sleeping, and the event pool.

#include "HAL/PlatformProcess.h"

#include "HAL/Event.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
FString WithSlash(FString Folder)
{
    if (!Folder.empty() && Folder.back() != '/')
    {
        Folder.push_back('/');
    }
    return Folder;
}

/** The home folder the password database gives the account; empty when it gives none. */
FString AccountHomeDir()
{
    // sysconf returns -1 when it knows no limit, and 16384 bytes are used then.
    long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> Buffer(Size > 0 ? size_t(Size) : size_t(16384));
    passwd Entry{};
    passwd* Found = nullptr;
    // ERANGE means that the buffer is too small for the entry. It doubles until it reaches 1 MiB,
    // which takes six rounds from 16384 bytes.
    while (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == ERANGE && Buffer.size() < (size_t(1) << 20))
        Buffer.resize(Buffer.size() * 2);
    // The strings of the entry lie inside Buffer, so the path is copied out before Buffer is
    // destroyed. Found is null when the account has no entry.
    return Found && Found->pw_dir && Found->pw_dir[0] == '/' ? FString(Found->pw_dir) : FString();
}
}

FString FPlatformProcess::HomeDir()
{
    const char* Home = std::getenv("HOME");
    // Only an absolute HOME counts, since a relative one would change meaning with the working
    // directory. The password database comes next, and NoHomeDir last.
    if (Home && Home[0] == '/')
    {
        return FString(Home);
    }
    const FString Account = AccountHomeDir();
    return Account.empty() ? FString(NoHomeDir) : Account;
}

FString FPlatformProcess::UserSettingsDir()
{
    const char* DataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG Base Directory specification asks. With a
    // home of "/home/u" the fallback is "/home/u/.local/share/".
    if (DataHome && DataHome[0] == '/')
    {
        return WithSlash(DataHome);
    }
    return WithSlash(FPlatformProcess::HomeDir() / ".local/share");
}

FString FPlatformProcess::ExecutablePath()
{
    char Buffer[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
    return Length > 0 ? FString(Buffer, static_cast<size_t>(Length)) : FString();
}

FString FPlatformProcess::BaseDir()
{
    const FString Executable = ExecutablePath();
    const size_t Slash = Executable.rfind('/');
    // The slash is kept so that a file name can be appended directly. An unknown executable path
    // contains no slash and gives "./".
    return Slash == std::string::npos ? FString("./") : FString(Executable.substr(0, Slash + 1));
}

void FPlatformProcess::Sleep(float Seconds)
{
    if (Seconds > 0.0f)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
    }
    else
    {
        std::this_thread::yield();
    }
}

uint32 FPlatformProcess::GetCurrentProcessId()
{
    return static_cast<uint32>(getpid());
}

// Each call allocates a new event, and ReturnSynchEventToPool deletes it, so an event must be
// returned once and not used afterwards.
FEvent* FPlatformProcess::GetSynchEventFromPool(bool bManualReset)
{
    return new FEvent(bManualReset);
}

void FPlatformProcess::ReturnSynchEventToPool(FEvent* Event)
{
    delete Event;
}

// The steady clock never runs backwards, but its starting point is arbitrary: only differences
// between two readings mean anything.
double FPlatformTime::Seconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
