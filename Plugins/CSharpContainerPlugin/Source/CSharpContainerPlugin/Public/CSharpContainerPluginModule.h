#pragma once

// The engine module "CSharpContainerPlugin": at start-up it loads the geometry-buffer module and
// points the repair subsystem at the runtime's library folder; the runtime itself starts on first use.

#include "Modules/ModuleInterface.h"

class FCSharpContainerPluginModule : public IModuleInterface
{
public:
    void StartupModule() override;
};
