#include "ZorvaneUECoreModule.h"

#include "ZVTaskParallelForBackend.h"

#include "Modules/ModuleManager.h"

#include <memory>

void FZorvaneUECoreModule::StartupModule()
{
    // The library's modules come first, so that its loops have a backend before any engine object
    // that could run one exists.
    FModuleManager& Modules = FModuleManager::Get();
    for (const char* LibraryModule : {"ZorvaneCore", "ZorvaneIO", "ZorvaneGrid"})
    {
        Modules.LoadModule(FName(LibraryModule));
    }
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
}

IMPLEMENT_MODULE(FZorvaneUECoreModule, ZorvaneUECore);
