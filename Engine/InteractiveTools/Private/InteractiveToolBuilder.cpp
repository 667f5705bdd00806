/*
 * Registers the tool builder base class as transient with reflection.
 */
#include "InteractiveToolBuilder.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractiveToolBuilder, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()
