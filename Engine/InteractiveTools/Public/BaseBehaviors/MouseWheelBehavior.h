#pragma once

// UMouseWheelInputBehavior: a wheel step over a target that accepts it becomes one scroll-up or
// scroll-down call; the capture ends in the same event.

#include "InputBehavior.h"
#include "InputBehaviorModifierStates.h"

class UMouseWheelInputBehavior : public UInputBehavior
{
    OBJECT_BODY(UMouseWheelInputBehavior, UInputBehavior)

    /** The target is not owned; it must outlive the behaviour's registration. */
    void Initialize(IMouseWheelBehaviorTarget* Target);

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data) override;

    FInputBehaviorModifierStates Modifiers;

private:
    IMouseWheelBehaviorTarget* Target = nullptr;
};
