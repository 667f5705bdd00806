#pragma once

// The modifier keys a behaviour reports to its target: its owner registers ids with a key-state
// function (the tools of this application use 1 for Shift and 2 for Ctrl), and the behaviour
// reports every id's state to the target at the points its protocol names.

#include "BehaviorTargetInterfaces.h"

#include <functional>
#include <vector>

class FInputBehaviorModifierStates
{
public:
    using FKeyStateFunction = std::function<bool(const FInputDeviceState&)>;

    /** Adds an id; registering an id again replaces its function. */
    void RegisterModifier(int ModifierID, FKeyStateFunction KeyStateFunction);
    /** Reports every registered id's state in Input to Target, in registration order (null target: nothing). */
    void UpdateModifiers(const FInputDeviceState& Input, IModifierToggleBehaviorTarget* Target) const;
    bool IsEmpty() const { return Modifiers.empty(); }

private:
    struct FModifier
    {
        int ModifierID = 0;
        FKeyStateFunction KeyState;
    };
    std::vector<FModifier> Modifiers;
};
