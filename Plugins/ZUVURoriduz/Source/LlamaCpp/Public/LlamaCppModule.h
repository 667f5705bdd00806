#pragma once

// FLlamaCppModule: loads ggml and llama.cpp from the plug-in's folders when the module starts and
// frees them when it stops. A module whose libraries did not load stays without them for the run;
// the text service then fails every request with "Native library not loaded".

#include "Modules/ModuleInterface.h"
#include "NativeLibraryLoader.h"

struct FLlamaApi;

DECLARE_LOG_CATEGORY_EXTERN(LogLlamaCpp, Log, All);

class FLlamaCppModule : public IModuleInterface
{
public:
    FLlamaCppModule();
    ~FLlamaCppModule() override;

    void StartupModule() override;
    void ShutdownModule() override;

    /** The loaded module, or null when it is not loaded. */
    static FLlamaCppModule* GetLoaded();
    bool IsNativeLoaded() const { return Libraries.bNativeLoaded; }
    /** The library's functions; valid only while IsNativeLoaded. */
    const FLlamaApi& Api() const { return *Functions; }
    const FNativeLibraryState& GetLibraries() const { return Libraries; }

    /** The library folder relative to the plug-in's base folder. */
    static constexpr const char* LibraryFolder = "Binaries/ThirdParty/LlamaCppLibrary/Linux";

private:
    FNativeLibraryState Libraries;
    std::unique_ptr<FLlamaApi> Functions;
};
