#pragma once

// UDeveloperSettings: the base of settings classes whose class default object holds the values,
// loaded from the class's config file when it is made and saved with SaveConfig.

#include "UObject/ObjectGlobals.h"

class UDeveloperSettings : public UObject
{
    OBJECT_BODY(UDeveloperSettings, UObject)

    /** Where a settings viewer would list the settings: container, category and section. */
    virtual FName GetContainerName() const { return FName("Project"); }
    virtual FName GetCategoryName() const { return FName("Game"); }
    /** The class name unless a class says otherwise. */
    virtual FName GetSectionName() const { return GetClass()->GetFName(); }
};
