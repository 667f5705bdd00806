#pragma once

// Log categories with verbosities, printf-style messages, and the output devices they reach:
// stderr from the start, the log file once FLogging::OpenLogFile has run, and any device a
// caller adds (tests capture lines that way). Fatal messages abort after they are written.

#include "UObject/Name.h"

#include <memory>

namespace ELogVerbosity
{
enum Type : uint8
{
    NoLogging = 0,
    Fatal,
    Error,
    Warning,
    Display,
    Log,
    Verbose,
    VeryVerbose,
    All = VeryVerbose,
};
/** "Fatal", "Error", ... as written in log lines. */
const char* ToString(Type Verbosity);
}

/** A named log category; messages above its verbosity are dropped. */
class FLogCategoryBase
{
public:
    FLogCategoryBase(const char* Name, ELogVerbosity::Type DefaultVerbosity);

    const FName& GetCategoryName() const { return CategoryName; }
    ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
    void SetVerbosity(ELogVerbosity::Type NewVerbosity) { Verbosity = NewVerbosity; }
    bool IsSuppressed(ELogVerbosity::Type MessageVerbosity) const
    {
        return MessageVerbosity != ELogVerbosity::Fatal && MessageVerbosity > Verbosity;
    }

private:
    FName CategoryName;
    ELogVerbosity::Type Verbosity;
};

/** Receives every log line that passed its category's verbosity. */
class FOutputDevice
{
public:
    virtual ~FOutputDevice() = default;
    virtual void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
};

namespace FLogging
{
/** Writes one formatted line to every device; aborts afterwards when Verbosity is Fatal. */
[[gnu::format(printf, 3, 4)]] void Logf(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity,
                                        const char* Format, ...);
/** Adds a device; the caller keeps it alive until RemoveOutputDevice. */
void AddOutputDevice(FOutputDevice* Device);
void RemoveOutputDevice(FOutputDevice* Device);
/** Switches the stderr device on or off (on by default). */
void SetStdErrEnabled(bool bEnabled);
/** Opens (appending) the log file "Qelmark2/Logs/Qelmark2.log" in the per-user folder; false on failure. */
bool OpenLogFile();
void CloseLogFile();
}

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
    extern FLogCategoryBase CategoryName
#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategoryBase CategoryName(#CategoryName, ELogVerbosity::Log)
#define DEFINE_LOG_CATEGORY_WITH_VERBOSITY(CategoryName, DefaultVerbosity) \
    FLogCategoryBase CategoryName(#CategoryName, ELogVerbosity::DefaultVerbosity)
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
    static FLogCategoryBase CategoryName(#CategoryName, ELogVerbosity::DefaultVerbosity)

#define UE_LOG(CategoryName, Verbosity, Format, ...)                                                       \
    do                                                                                                     \
    {                                                                                                      \
        if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity))                                        \
        {                                                                                                  \
            FLogging::Logf((CategoryName), ELogVerbosity::Verbosity, Format __VA_OPT__(, ) __VA_ARGS__);   \
        }                                                                                                  \
    } while (false)

/** The general-purpose category of application code. */
DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All);
