#pragma once

// The engine module "ZorvaneUEScene". Its reflected types live in "/Script/ZorvaneUEScene"; start-up
// adds the core redirects (list "ZorvaneScene") through which data saved under the module's former
// packages "/Script/ZorvaneScene" and "/Script/ZorvaneWorldGrid" still finds its types.
//
// Each reflected type registers itself next to its class: the job and temporary-mesh subsystems
// here, the grid types under GridActor/ (material ids and collision modes now; the grid object, grid
// component and actor, generated grid actors and the grid preview join them there), the mesh
// components and actors beside them.

#include "Modules/ModuleInterface.h"

class FZorvaneUESceneModule : public IModuleInterface
{
public:
    void StartupModule() override;
    void ShutdownModule() override {}
};
