#pragma once

// UAssetUserData: extra data that a project attaches to an asset (a static mesh, for instance);
// subclasses define what it holds and does. The base holds nothing.

#include "UObject/Object.h"

class UAssetUserData : public UObject
{
    OBJECT_BODY(UAssetUserData, UObject)
};
