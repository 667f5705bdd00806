/*
 * Registers the player controller class with reflection; it adds no behaviour.
 */
#include "ToolsFrameworkPlayerController.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AToolsFrameworkPlayerController, "ToolsFrameworkDemo")
END_OBJECT_CLASS()
