#pragma once

// A row of toggle buttons in a tool panel. The on/off states stay with the owning tool, reached
// through a shared target of callbacks keyed by toggle name.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class UScriptStruct;

/** One toggle; ToggleName is its identity and the key the target callbacks receive. */
struct FZVToggleButton
{
    FString ToggleName;
    FText Label;
    FText Tooltip;
};

/** Callbacks of a toggle group; any may be empty, so check before calling. */
struct FZVToggleButtonsTarget
{
    std::function<bool(FString ToggleName)> GetToggleState;
    std::function<void(FString ToggleName, bool bNewState)> SetToggleState;
    std::function<bool(FString ToggleName)> IsToggleEnabled;
    std::function<bool(FString ToggleName)> IsToggleVisible;
};

struct FZVToggleButtonGroup
{
    STRUCT_BODY(FZVToggleButtonGroup)

    /** Appends a toggle unless one with the same ToggleName (case-sensitive) exists; then logs a
        warning on LogTemp, leaves the group unchanged and returns false. */
    bool AddToggle(FString ToggleName, FText Label, FText Tooltip);

    std::shared_ptr<FZVToggleButtonsTarget> Target;
    /** In order of addition. */
    std::vector<FZVToggleButton> Toggles;

    // Layout measures for the panel; stored and copied, not interpreted here.
    std::array<bool, 2> PresentationFlags{true, false};
    int32 PresentationSize = 9;
    bool bPresentationCompact = false;
    std::array<double, 8> PresentationValues{5.0, 5.0, 3.0, 4.0, 2.0, 2.0, 3.0, 3.0};
    std::array<int32, 2> PresentationCounts{0, 0};
    bool bPresentationCountsSet = false;
};
