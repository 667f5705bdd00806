#pragma once

// UMaterialInterface: the base of materials that primitive components draw with; the renderer
// defines the concrete materials.

#include "UObject/ObjectGlobals.h"

class UMaterialInterface : public UObject
{
    OBJECT_BODY(UMaterialInterface, UObject)
};
