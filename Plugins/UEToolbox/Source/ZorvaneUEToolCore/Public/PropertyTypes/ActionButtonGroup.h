#pragma once

// A row of action buttons in a tool panel. The panel reports clicks through a shared target of
// callbacks that the owning tool fills in, so it never needs to know the tool's class.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class UScriptStruct;

/** One button; Command is its identity and what OnAction receives. */
struct FZVActionButton
{
    FString Command;
    FText Label;
    FText Tooltip;
    /** Layout slot a panel may assign; INDEX_NONE until it does. */
    int32 IconIndex = INDEX_NONE;
    bool bHighlighted = false;
};

/** Callbacks of an action group; any may be empty, so check before calling. */
struct FZVActionButtonsTarget
{
    std::function<void(FString Command)> OnAction;
    std::function<bool(FString Command)> IsActionEnabled;
    std::function<bool(FString Command)> IsActionVisible;
};

/** A target with every callback empty, for the owner to fill in and store in a group. */
std::shared_ptr<FZVActionButtonsTarget> MakeActionButtonsTarget();

struct FZVActionButtonGroup
{
    STRUCT_BODY(FZVActionButtonGroup)

    /** Appends a button unless one with the same Command (case-sensitive) exists; then logs a
        warning on LogTemp, leaves the group unchanged and returns false. */
    bool AddAction(FString Command, FText Label, FText Tooltip);

    std::shared_ptr<FZVActionButtonsTarget> Target;
    /** In order of addition. */
    std::vector<FZVActionButton> Actions;

    // Layout measures for the panel; stored and copied, not interpreted here.
    int32 PresentationSize = 9;
    std::array<bool, 4> PresentationFlags{false, false, false, false};
    std::array<double, 8> PresentationValues{5.0, 5.0, 3.0, 4.0, 2.0, 2.0, 3.0, 3.0};
};
