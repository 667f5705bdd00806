/*
 * Registers UBlueprintFunctionLibrary with the reflection macros, flagged as abstract.
 */
#include "Kismet/BlueprintFunctionLibrary.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UBlueprintFunctionLibrary, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()
