// The module has no start-up work of its own; it is registered so the engine knows and starts it.

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, ToolsFrameworkDemo);
