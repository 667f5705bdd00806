// Module start-up and shut-down of the stable-diffusion library, and the hook that turns the
// library's log lines into engine log lines; the hook may run on any of the library's threads.

#include "StableDiffusionCppModule.h"

#include "StableDiffusionApi.h"

#include "Modules/ModuleManager.h"

#include <cctype>

DEFINE_LOG_CATEGORY(LogStableDiffusionCpp);

IMPLEMENT_MODULE(FStableDiffusionCppModule, StableDiffusionCpp);

namespace
{
const FNativeLibraryLayout StableDiffusionLibraryLayout{
    "StableDiffusionCpp",
    &LogStableDiffusionCpp,
    FStableDiffusionCppModule::LibraryFolder,
    "libstable-diffusion.so",
    "stable-diffusion library directory not present: %s. Put libstable-diffusion.so there (a Linux build of the "
    "stable-diffusion library on the plug-in's ggml).",
};

// Text ending in line breaks or blanks is trimmed, since each call becomes one engine log line. A
// null text is dropped.
void LogHook(int32_t Level, const char* Text, void*)
{
    if (!Text)
        return;
    FString Line(Text);
    // The cast matters because isspace is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    while (!Line.empty() && std::isspace(static_cast<unsigned char>(Line.back())))
        Line.pop_back();
    switch (Level)
    {
    case SD_LOG_DEBUG:
        UE_LOG(LogStableDiffusionCpp, Verbose, "%s", Line.c_str());
        break;
    case SD_LOG_WARN:
        UE_LOG(LogStableDiffusionCpp, Warning, "%s", Line.c_str());
        break;
    case SD_LOG_ERROR:
        UE_LOG(LogStableDiffusionCpp, Error, "%s", Line.c_str());
        break;
    // SD_LOG_INFO lands here, and so does a level the header does not list, so no line is lost.
    default:
        UE_LOG(LogStableDiffusionCpp, Log, "%s", Line.c_str());
        break;
    }
}
} // namespace

FStableDiffusionCppModule::FStableDiffusionCppModule() : Functions(std::make_unique<FStableDiffusionApi>())
{
}

// Defined here, where FStableDiffusionApi is complete, because destroying the unique_ptr needs the
// full type.
FStableDiffusionCppModule::~FStableDiffusionCppModule() = default;

FStableDiffusionCppModule* FStableDiffusionCppModule::GetLoaded()
{
    return static_cast<FStableDiffusionCppModule*>(FModuleManager::Get().GetModule("StableDiffusionCpp"));
}

void FStableDiffusionCppModule::StartupModule()
{
    // On failure the table stays all null and the module stays loaded without the library.
    if (!LoadNativeLibraries(StableDiffusionLibraryLayout, Libraries))
        return;
    if (const char* Missing = Functions->Bind(Libraries.ModuleLibrary()))
    {
        UE_LOG(LogStableDiffusionCpp, Error, "%s has no export %s; the library does not match this build",
               StableDiffusionLibraryLayout.LibraryFile, Missing);
        FreeNativeLibraries(Libraries);
        return;
    }
    // Set before the first real call, so whatever the library logs from then on reaches the engine
    // log.
    Functions->set_log_callback(&LogHook, nullptr);
    const char* Version = Functions->version();
    // This export is optional and may be null after a successful Bind; the count is then reported
    // as 0.
    const int32 Backends = Functions->ggml_backend_reg_count ? int32(Functions->ggml_backend_reg_count()) : 0;
    UE_LOG(LogStableDiffusionCpp, Log, "stable-diffusion.cpp loaded (backend=%s, version=%s, ggml backends=%d)", "Auto",
           Version ? Version : "", Backends);
}

void FStableDiffusionCppModule::ShutdownModule()
{
    // The hook lives in this module; the library must not call it once the module is gone.
    if (Libraries.bNativeLoaded)
        Functions->set_log_callback(nullptr, nullptr);
    // The hook has to be removed first, as that is itself a call into the library. The table is
    // cleared afterwards because its pointers lead into the freed library.
    FreeNativeLibraries(Libraries);
    *Functions = FStableDiffusionApi();
}
