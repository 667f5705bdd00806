/*
 * Reads the chosen mouse button and the pointer's ray from an input state, so that a behavior can
 * work with the left, middle or right button.
 */
#include "BaseBehaviors/AnyButtonInputBehavior.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UAnyButtonInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

const FDeviceButtonState& UAnyButtonInputBehavior::GetButtonState(const FInputDeviceState& Input) const
{
    switch (Button)
    {
    case EMouseButton::Middle:
        return Input.Mouse.Middle;
    case EMouseButton::Right:
        return Input.Mouse.Right;
    case EMouseButton::Left:
        // Left shares the final return with values outside the enum, so a valid reference is
        // returned in either case.
        break;
    }
    return Input.Mouse.Left;
}

FInputDeviceRay UAnyButtonInputBehavior::GetDeviceRay(const FInputDeviceState& Input)
{
    return FInputDeviceRay(Input.Mouse.WorldRay, Input.Mouse.Position2D);
}
