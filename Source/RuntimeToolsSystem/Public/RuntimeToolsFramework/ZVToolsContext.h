#pragma once

// UZVToolsContext: the application's tools context; its outer is the world it edits.

#include "InteractiveToolsContext.h"

class UZVToolsContext : public UInteractiveToolsContext
{
    OBJECT_BODY(UZVToolsContext, UInteractiveToolsContext)
};
