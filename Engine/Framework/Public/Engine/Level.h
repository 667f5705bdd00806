#pragma once

// ULevel: the outer of a world's actors.

#include "UObject/ObjectGlobals.h"

class UWorld;

class ULevel : public UObject
{
    OBJECT_BODY(ULevel, UObject)

    UWorld* OwningWorld = nullptr;
    UWorld* GetWorld() const override { return OwningWorld; }
};
