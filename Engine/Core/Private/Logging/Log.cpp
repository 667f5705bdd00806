/*
 * Turns printf-style log calls into lines and sends them to stderr, to an optional log file and to
 * registered output devices. The switches, the file handle and the device list sit in one shared
 * state object, and its mutex is held both while a message is written and while the outputs are
 * changed. The file output stays silent until OpenLogFile succeeds. A Fatal message is written
 * like the others and then ends the process.
 */
#include "Logging/Log.h"

#include "HAL/PlatformProcess.h"
#include "HAL/FileManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp);

namespace
{
struct FLogState
{
    std::mutex Mutex;
    // Raw pointers that are not owned here: whoever adds a device must remove it before destroying
    // it.
    std::vector<FOutputDevice*> Devices;
    bool bStdErr = true;
    std::FILE* File = nullptr;

    static FLogState& Get()
    {
        // Built on first use, so code that logs during static initialisation finds a ready state.
        static FLogState State;
        return State;
    }
};

FString FormatLine(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // The two ordinary levels leave out the level name: "LogTemp: text", against "LogTemp:
    // Warning: text" for a warning.
    if (Verbosity == ELogVerbosity::Log || Verbosity == ELogVerbosity::Display)
    {
        return FString::Printf("%s: %s", *Category.ToString(), Message);
    }
    return FString::Printf("%s: %s: %s", *Category.ToString(), ELogVerbosity::ToString(Verbosity), Message);
}

FString Timestamp()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    // The reentrant form fills a local struct rather than the buffer that localtime shares between
    // threads.
    localtime_r(&Now, &Local);
    char Buffer[32];
    std::strftime(Buffer, sizeof(Buffer), "[%Y.%m.%d-%H.%M.%S]", &Local);
    return Buffer;
}
}

const char* ELogVerbosity::ToString(Type Verbosity)
{
    switch (Verbosity)
    {
    case NoLogging: return "NoLogging";
    case Fatal: return "Fatal";
    case Error: return "Error";
    case Warning: return "Warning";
    case Display: return "Display";
    case Log: return "Log";
    case Verbose: return "Verbose";
    case VeryVerbose: return "VeryVerbose";
    }
    return "Unknown";
}

FLogCategoryBase::FLogCategoryBase(const char* Name, ELogVerbosity::Type DefaultVerbosity)
    : CategoryName(Name), Verbosity(DefaultVerbosity)
{
}

void FLogging::Logf(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    va_list Copy;
    // vsnprintf uses up its argument list, so the measuring pass runs on a copy and Args stays
    // fresh for the real formatting.
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(nullptr, 0, Format, Copy);
    va_end(Copy);
    FString Message;
    // An empty result or a formatting error leaves Message empty; the line is still sent out with
    // its category.
    if (Needed > 0)
    {
        Message.resize(static_cast<size_t>(Needed));
        // The extra byte is for the terminator, which lands on the null the string already keeps
        // after its last character.
        std::vsnprintf(Message.data(), static_cast<size_t>(Needed) + 1, Format, Args);
    }
    va_end(Args);

    FLogState& State = FLogState::Get();
    {
        std::lock_guard Lock(State.Mutex);
        const FString Line = FormatLine(*Message, Verbosity, Category.GetCategoryName());
        if (State.bStdErr)
        {
            std::fprintf(stderr, "%s\n", *Line);
        }
        if (State.File)
        {
            std::fprintf(State.File, "%s%s\n", *Timestamp(), *Line);
            // Flushing per line keeps the last messages on disk when the process aborts, as it
            // does below for Fatal.
            std::fflush(State.File);
        }
        for (FOutputDevice* Device : State.Devices)
        {
            // Devices get the bare message, without the category prefix. They run with the mutex
            // held, so Serialize must not log or add or remove devices: that would lock the same
            // mutex twice.
            Device->Serialize(*Message, Verbosity, Category.GetCategoryName());
        }
    }
    if (Verbosity == ELogVerbosity::Fatal)
    {
        std::abort();
    }
}

void FLogging::AddOutputDevice(FOutputDevice* Device)
{
    FLogState& State = FLogState::Get();
    std::lock_guard Lock(State.Mutex);
    // Null is ignored, and so is a device already in the list, which would otherwise receive each
    // message twice.
    if (Device && std::find(State.Devices.begin(), State.Devices.end(), Device) == State.Devices.end())
    {
        State.Devices.push_back(Device);
    }
}

void FLogging::RemoveOutputDevice(FOutputDevice* Device)
{
    FLogState& State = FLogState::Get();
    std::lock_guard Lock(State.Mutex);
    // An unknown pointer removes nothing. Since Logf holds the same lock while it calls devices,
    // no Serialize call made from there is still running on this device once the method returns.
    State.Devices.erase(std::remove(State.Devices.begin(), State.Devices.end(), Device), State.Devices.end());
}

void FLogging::SetStdErrEnabled(bool bEnabled)
{
    FLogState& State = FLogState::Get();
    std::lock_guard Lock(State.Mutex);
    State.bStdErr = bEnabled;
}

bool FLogging::OpenLogFile()
{
    const FString Folder = FPlatformProcess::UserSettingsDir() / "Qelmark2/Logs";
    if (!IFileManager::Get().MakeDirectory(*Folder, true))
    {
        return false;
    }
    FLogState& State = FLogState::Get();
    std::lock_guard Lock(State.Mutex);
    // A second call keeps the open file and reports success. Append mode preserves what earlier
    // runs wrote.
    if (!State.File)
    {
        // "e" opens it close-on-exec: programs the application starts (file dialogs) must not inherit it.
        State.File = std::fopen(*(Folder / "Qelmark2.log"), "ae");
    }
    return State.File != nullptr;
}

void FLogging::CloseLogFile()
{
    FLogState& State = FLogState::Get();
    std::lock_guard Lock(State.Mutex);
    if (State.File)
    {
        std::fclose(State.File);
        // The null tells Logf to skip the file and lets OpenLogFile open it again.
        State.File = nullptr;
    }
}
