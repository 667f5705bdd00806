// Reflection of the mechanic base.

#include "InteractionMechanic.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractionMechanic, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()
