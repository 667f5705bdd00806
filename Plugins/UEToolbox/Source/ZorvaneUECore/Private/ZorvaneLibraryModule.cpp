#include "ZorvaneLibraryModule.h"

#include "Modules/ModuleManager.h"

// The backends registered with the library are destroyed at process exit together with the library's
// backend registry (a function-local static of ZorvaneCore), so no exit handler is needed here.
IMPLEMENT_MODULE(FZorvaneLibraryModule, ZorvaneCore);
IMPLEMENT_MODULE(FZorvaneLibraryModule, ZorvaneGrid);
IMPLEMENT_MODULE(FZorvaneLibraryModule, ZorvaneIO);
IMPLEMENT_MODULE(FZorvaneLibraryModule, ZorvaneUI);
