#pragma once

// FSam3CppModule: loads ggml and the SAM library from the plug-in's folders when the module starts,
// logs which compute devices ggml reports, and frees the libraries when it stops. A module whose
// libraries did not load stays without them for the run; the segmentation service then fails every
// job with "Sam3Cpp runtime not ready".

#include "Modules/ModuleInterface.h"
#include "NativeLibraryLoader.h"

#include <memory>

struct FSam3Api;

DECLARE_LOG_CATEGORY_EXTERN(LogSam3Cpp, Log, All);

class FSam3CppModule : public IModuleInterface
{
public:
    FSam3CppModule();
    ~FSam3CppModule() override;

    void StartupModule() override;
    void ShutdownModule() override;

    /** The loaded module, or null when it is not loaded. */
    static FSam3CppModule* GetLoaded();
    bool IsNativeLoaded() const { return Libraries.bNativeLoaded; }
    /** The library's functions; valid only while IsNativeLoaded. */
    const FSam3Api& Api() const { return *Functions; }

    /** The library folder relative to the plug-in's base folder. */
    static constexpr const char* LibraryFolder = "Binaries/ThirdParty/Sam3CppLibrary/Linux";

private:
    void LogStartupReport() const;

    FNativeLibraryState Libraries;
    std::unique_ptr<FSam3Api> Functions;
};
