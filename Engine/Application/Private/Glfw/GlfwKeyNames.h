#pragma once

// Names of GLFW key and mouse-button codes, as the engine's key names ("A", "LeftShift", "F5").

#include "CoreMinimal.h"

/** The engine's name for a GLFW key code; None for keys the engine has no name for. */
FName GlfwKeyToName(int32 GlfwKey);
/** The engine's name for a GLFW mouse button; None for buttons beyond the middle one. */
FName GlfwMouseButtonToName(int32 GlfwButton);
