#pragma once

// FStableDiffusionCppModule: loads ggml and the stable-diffusion library from the plug-in's folders
// when the module starts and frees them when it stops. A module whose libraries did not load stays
// without them for the run; the image service then fails every job with "Native library not loaded".

#include "Modules/ModuleInterface.h"
#include "NativeLibraryLoader.h"

#include <memory>

struct FStableDiffusionApi;

DECLARE_LOG_CATEGORY_EXTERN(LogStableDiffusionCpp, Log, All);

class FStableDiffusionCppModule : public IModuleInterface
{
public:
    FStableDiffusionCppModule();
    ~FStableDiffusionCppModule() override;

    void StartupModule() override;
    void ShutdownModule() override;

    /** The loaded module, or null when it is not loaded. */
    static FStableDiffusionCppModule* GetLoaded();
    bool IsNativeLoaded() const { return Libraries.bNativeLoaded; }
    /** The library's functions; valid only while IsNativeLoaded. */
    const FStableDiffusionApi& Api() const { return *Functions; }
    const FNativeLibraryState& GetLibraries() const { return Libraries; }

    /** The library folder relative to the plug-in's base folder. */
    static constexpr const char* LibraryFolder = "Binaries/ThirdParty/StableDiffusionCppLibrary/Linux";

private:
    FNativeLibraryState Libraries;
    std::unique_ptr<FStableDiffusionApi> Functions;
};
