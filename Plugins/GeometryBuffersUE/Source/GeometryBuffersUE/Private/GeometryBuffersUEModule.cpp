/*
 * Registers the plugin's module class with the engine's module manager.
 */
#include "GeometryBuffersUEModule.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FGeometryBuffersUEModule, GeometryBuffersUE);
