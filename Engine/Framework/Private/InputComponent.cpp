/*
 * Routes named action and axis input to bound callbacks. Both process methods first collect the
 * matching callbacks whose object is still alive, then run them in binding order and return how
 * many ran.
 */
#include "Components/InputComponent.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInputComponent, "Engine")
END_OBJECT_CLASS()

int32 UInputComponent::ProcessAction(FName ActionName, EInputEvent Event)
{
    // The callbacks are copied so that one of them may add or clear bindings; calling from inside
    // the loop over ActionBindings would then leave its iterator dangling.
    std::vector<std::function<void()>> Calls;
    for (const FActionBinding& Binding : ActionBindings)
    {
        if (Binding.Name == ActionName && Binding.Event == Event && Binding.Object.IsValid())
        {
            Calls.push_back(Binding.Call);
        }
    }
    for (const auto& Call : Calls)
    {
        Call();
    }
    return static_cast<int32>(Calls.size());
}

// A Value of 0 is dispatched like any other, so handlers also hear of an axis at rest.
int32 UInputComponent::ProcessAxis(FName AxisName, float Value)
{
    std::vector<std::function<void(float)>> Calls;
    for (const FAxisBinding& Binding : AxisBindings)
    {
        if (Binding.Name == AxisName && Binding.Object.IsValid())
        {
            Calls.push_back(Binding.Call);
        }
    }
    for (const auto& Call : Calls)
    {
        Call(Value);
    }
    return static_cast<int32>(Calls.size());
}

void UInputComponent::ClearBindings()
{
    ActionBindings.clear();
    AxisBindings.clear();
}
