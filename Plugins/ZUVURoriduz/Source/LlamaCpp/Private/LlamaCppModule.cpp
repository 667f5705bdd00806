// Module start-up and shut-down of llama.cpp, and the hook that turns the library's log lines into
// engine log lines (category "LogGgml"); the hook may run on any thread.

#include "LlamaCppModule.h"

#include "LlamaApi.h"
#include "LlamaCppSubsystem.h"

#include "Modules/ModuleManager.h"

#include <cctype>

DEFINE_LOG_CATEGORY(LogLlamaCpp);
DEFINE_LOG_CATEGORY_STATIC(LogGgml, Log, All);

IMPLEMENT_MODULE(FLlamaCppModule, LlamaCpp);

namespace
{
const FNativeLibraryLayout LlamaLibraryLayout{
    "LlamaCpp",
    &LogLlamaCpp,
    FLlamaCppModule::LibraryFolder,
    "libllama.so",
    "llama library directory not present: %s. Build the application after scripts/setup.sh, which installs the llama.cpp build it "
    "lays out there.",
};

FString Trimmed(const char* Text)
{
    FString Line(Text);
    const auto IsSpace = [](char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; };
    while (!Line.empty() && IsSpace(Line.back()))
        Line.pop_back();
    size_t First = 0;
    while (First < Line.size() && IsSpace(Line[First]))
        ++First;
    return Line.substr(First);
}

void LogHook(int32_t Level, const char* Text, void*)
{
    if (!Text)
        return;
    const FString Line = Trimmed(Text);
    // Model loading prints rows of dots as progress.
    if (Line.find_first_not_of('.') == FString::npos)
        return;
    switch (Level)
    {
    case LlamaAbi::LogDebug:
        UE_LOG(LogGgml, Verbose, "%s", Line.c_str());
        break;
    case LlamaAbi::LogWarn:
        UE_LOG(LogGgml, Warning, "%s", Line.c_str());
        break;
    case LlamaAbi::LogError:
        UE_LOG(LogGgml, Error, "%s", Line.c_str());
        break;
    default:
        UE_LOG(LogGgml, Log, "%s", Line.c_str());
        break;
    }
}
} // namespace

FLlamaCppModule::FLlamaCppModule() : Functions(std::make_unique<FLlamaApi>())
{
}

FLlamaCppModule::~FLlamaCppModule() = default;

FLlamaCppModule* FLlamaCppModule::GetLoaded()
{
    return static_cast<FLlamaCppModule*>(FModuleManager::Get().GetModule("LlamaCpp"));
}

void FLlamaCppModule::StartupModule()
{
    if (!LoadNativeLibraries(LlamaLibraryLayout, Libraries))
        return;
    if (const FString Refusal = CheckLlamaBuild(Libraries.ModuleLibrary()); !Refusal.empty())
    {
        UE_LOG(LogLlamaCpp, Error, "%s: %s", LlamaLibraryLayout.LibraryFile, Refusal.c_str());
        FreeNativeLibraries(Libraries);
        return;
    }
    if (const char* Missing = Functions->Bind(Libraries.ModuleLibrary()))
    {
        UE_LOG(LogLlamaCpp, Error, "%s has no export %s; the library does not match this build", LlamaLibraryLayout.LibraryFile, Missing);
        FreeNativeLibraries(Libraries);
        return;
    }
    Functions->log_set(&LogHook, nullptr);
    Functions->backend_init();
    UE_LOG(LogLlamaCpp, Log, "llama.cpp loaded (max_devices=%d, ggml backends=%d)", int32(Functions->max_devices()),
           int32(Functions->ggml_backend_reg_count()));
}

void FLlamaCppModule::ShutdownModule()
{
    // A generation still running calls into the library: it ends before the library goes.
    if (ULlamaCppSubsystem* Service = ULlamaCppSubsystem::Get())
        Service->StopWorker();
    if (Libraries.bNativeLoaded)
    {
        Functions->backend_free();
        // The hook lives in this module; the library must not call it once the module is gone.
        Functions->log_set(nullptr, nullptr);
    }
    FreeNativeLibraries(Libraries);
    *Functions = FLlamaApi();
}
