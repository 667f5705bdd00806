/*
 * Keeps a list of modifier ids, each with a function that reads its state from the input, and
 * reports those states to a target.
 */
#include "InputBehaviorModifierStates.h"

void FInputBehaviorModifierStates::RegisterModifier(int ModifierID, FKeyStateFunction KeyStateFunction)
{
    for (FModifier& Modifier : Modifiers)
    {
        if (Modifier.ModifierID == ModifierID)
        {
            // Registering an id again replaces its function, so each id is reported once.
            Modifier.KeyState = std::move(KeyStateFunction);
            return;
        }
    }
    Modifiers.push_back({ModifierID, std::move(KeyStateFunction)});
}

void FInputBehaviorModifierStates::UpdateModifiers(const FInputDeviceState& Input,
                                                   IModifierToggleBehaviorTarget* Target) const
{
    if (!Target)
    {
        return;
    }
    for (const FModifier& Modifier : Modifiers)
    {
        // Reported on each call, changed or not. An id with an empty function counts as not
        // pressed.
        Target->OnUpdateModifierState(Modifier.ModifierID, Modifier.KeyState && Modifier.KeyState(Input));
    }
}
