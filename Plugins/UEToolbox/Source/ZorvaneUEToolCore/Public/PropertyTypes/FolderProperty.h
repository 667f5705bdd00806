#pragma once

// A folder path that a tool panel shows as a folder chooser.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UScriptStruct;

struct FZVFolderProperty
{
    STRUCT_BODY(FZVFolderProperty)

    FString Path;
};
