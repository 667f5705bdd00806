#pragma once

// "LogZorvane": the category of the grid objects, the temporary-mesh pool and the script
// libraries. Lines begin with the class, or class and method, in square brackets.

#include "Logging/Log.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZorvane, Log, All);
