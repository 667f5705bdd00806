/*
 * Builds a group of toggle buttons in which each name may occur once; a repeated name is logged
 * and refused.
 */
#include "PropertyTypes/ToggleButtonGroup.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_STRUCT(FZVToggleButtonGroup, "ZorvaneUEToolCore")
END_STRUCT()

bool FZVToggleButtonGroup::AddToggle(FString ToggleName, FText Label, FText Tooltip)
{
    const bool bExists = std::any_of(Toggles.begin(), Toggles.end(),
                                     [&](const FZVToggleButton& Toggle) { return Toggle.ToggleName == ToggleName; });
    if (bExists)
    {
        UE_LOG(LogTemp, Warning, "[FZVToggleButtonGroup::AddToggle] tried to add existing ToggleName string %s",
               ToggleName.c_str());
        return false;
    }
    // The name is moved only now, since the duplicate check and the warning still read it.
    Toggles.push_back(FZVToggleButton{std::move(ToggleName), std::move(Label), std::move(Tooltip)});
    return true;
}
