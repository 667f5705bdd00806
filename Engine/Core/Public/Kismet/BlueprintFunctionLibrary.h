#pragma once

// UBlueprintFunctionLibrary: the base of stateless classes whose static functions scripts call.
// Its instances hold nothing; only the class and its reflected functions matter.

#include "UObject/Object.h"

class UBlueprintFunctionLibrary : public UObject
{
    OBJECT_BODY(UBlueprintFunctionLibrary, UObject)
};
