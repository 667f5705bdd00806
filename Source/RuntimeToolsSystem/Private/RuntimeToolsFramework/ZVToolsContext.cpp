/*
 * Registers the tools context class with reflection, adding no behaviour here.
 */
#include "RuntimeToolsFramework/ZVToolsContext.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVToolsContext, "RuntimeToolsSystem")
END_OBJECT_CLASS()
