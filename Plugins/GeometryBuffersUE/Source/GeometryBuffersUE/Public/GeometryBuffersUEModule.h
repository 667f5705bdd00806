#pragma once

// The engine module "GeometryBuffersUE". It has no start-up or shut-down work: the blob functions
// are plain functions, and no outside library is involved.

#include "Modules/ModuleInterface.h"

class FGeometryBuffersUEModule : public IModuleInterface
{
};
