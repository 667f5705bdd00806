#pragma once

// UAnyButtonInputBehavior: the base of behaviours driven by one mouse button (left unless the
// owner picks another). It answers the button questions for its subclasses and carries the
// modifier set that owners register their modifier keys on.

#include "InputBehavior.h"
#include "InputBehaviorModifierStates.h"

class UAnyButtonInputBehavior : public UInputBehavior
{
    OBJECT_BODY(UAnyButtonInputBehavior, UInputBehavior)

    enum class EMouseButton : uint8
    {
        Left,
        Middle,
        Right,
    };

    void SetUseLeftMouseButton() { Button = EMouseButton::Left; }
    void SetUseMiddleMouseButton() { Button = EMouseButton::Middle; }
    void SetUseRightMouseButton() { Button = EMouseButton::Right; }
    EMouseButton GetMouseButton() const { return Button; }

    /** The configured button's state in Input. */
    const FDeviceButtonState& GetButtonState(const FInputDeviceState& Input) const;
    bool IsPressed(const FInputDeviceState& Input) const { return GetButtonState(Input).bPressed; }
    bool IsDown(const FInputDeviceState& Input) const { return GetButtonState(Input).bDown; }
    bool IsReleased(const FInputDeviceState& Input) const { return GetButtonState(Input).bReleased; }
    /** The world ray and pointer position of Input. */
    static FInputDeviceRay GetDeviceRay(const FInputDeviceState& Input);

    FInputBehaviorModifierStates Modifiers;

private:
    EMouseButton Button = EMouseButton::Left;
};
