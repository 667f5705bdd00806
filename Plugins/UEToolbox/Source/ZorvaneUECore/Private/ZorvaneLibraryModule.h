#pragma once

// The engine-module object shared by the portable library's modules ("ZorvaneCore", "ZorvaneGrid",
// "ZorvaneIO", "ZorvaneUI"). The library depends on the standard library alone, so its modules are
// made known to the engine from here. They have no start-up or shut-down work: the library starts no
// thread, reads no configuration, logs nothing and loads no operating-system library. The engine's
// defaults fit: reloadable, shut down automatically, not a game module.

#include "Modules/ModuleInterface.h"

class FZorvaneLibraryModule : public IModuleInterface
{
};
