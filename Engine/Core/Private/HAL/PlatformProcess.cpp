#include "HAL/PlatformProcess.h"

#include "HAL/Event.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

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

FString HomeDir()
{
    const char* Home = std::getenv("HOME");
    return (Home && *Home) ? FString(Home) : FString("/tmp");
}
}

FString FPlatformProcess::UserSettingsDir()
{
    const char* DataHome = std::getenv("XDG_DATA_HOME");
    if (DataHome && DataHome[0] == '/')
    {
        return WithSlash(DataHome);
    }
    return WithSlash(HomeDir() / ".local/share");
}

FString FPlatformProcess::ExecutablePath()
{
    char Buffer[4096];
    const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
    return Length > 0 ? FString(Buffer, static_cast<size_t>(Length)) : FString();
}

FString FPlatformProcess::BaseDir()
{
    const FString Executable = ExecutablePath();
    const size_t Slash = Executable.rfind('/');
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

FEvent* FPlatformProcess::GetSynchEventFromPool(bool bManualReset)
{
    return new FEvent(bManualReset);
}

void FPlatformProcess::ReturnSynchEventToPool(FEvent* Event)
{
    delete Event;
}

double FPlatformTime::Seconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
