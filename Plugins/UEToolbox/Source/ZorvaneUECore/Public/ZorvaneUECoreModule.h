#pragma once

// The engine module "ZorvaneUECore": its start-up loads the portable library's modules and installs
// the parallel backend that runs the library's loops on engine tasks.

#include "Modules/ModuleInterface.h"

class FZorvaneUECoreModule : public IModuleInterface
{
public:
    /** Loads "ZorvaneCore", "ZorvaneIO" and "ZorvaneGrid" in that order (a module that fails to load
        is logged by the module manager and skipped), then registers a new FZVTaskParallelForBackend
        under backend id 0, replacing and destroying any backend already there. */
    void StartupModule() override;
    void ShutdownModule() override {}
};
