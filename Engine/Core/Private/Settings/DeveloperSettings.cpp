/*
 * Registers UDeveloperSettings with the reflection system as an abstract class.
 */
#include "Settings/DeveloperSettings.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UDeveloperSettings, "DeveloperSettings")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()
