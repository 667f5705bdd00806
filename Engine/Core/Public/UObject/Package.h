#pragma once

// UPackage: the outermost object of a path ("/Script/Module", "/Engine/Transient").

#include "UObject/Object.h"

class UPackage : public UObject
{
    OBJECT_BODY(UPackage, UObject)
};

/** The package of free-standing objects; CollectGarbage releases those of its objects nothing else holds. */
UPackage* GetTransientPackage();
/** The package of that name, made (and rooted) when missing. */
UPackage* CreatePackage(const char* PackageName);
/** The package of that name, or null. */
UPackage* FindPackage(const char* PackageName);
