#pragma once

// A list of named options in display order with one selected; the owner watches SelectedIndex
// and panels listen to OnOptionsChanged to rebuild their lists.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "UObject/ObjectMacros.h"

#include <vector>

class UScriptStruct;

struct FZVOrderedOptionSet
{
    STRUCT_BODY(FZVOrderedOptionSet)

    /** Appends the strings to Options without notifying anyone. */
    void AddOptions(const std::vector<FString>& Strings);
    /** Replaces Options by the strings, then broadcasts OnOptionsChanged. */
    void SetOptions(const std::vector<FString>& Strings);

    std::vector<FString> Options;
    int32 SelectedIndex = 0;
    FSimpleMulticastDelegate OnOptionsChanged;
};
