#include "ToolContextInterfaces.h"

#include "UObject/Reflection.h"

// Reflected so that settings holding a coordinate system can be written to and read from config files.
IMPLEMENT_ENUM(EToolContextCoordinateSystem, "InteractiveToolsFramework", World, Local)
