#pragma once

// UMouseHoverBehavior: hover sequences on a hover target. The router starts one where the target's
// hit test hits (OnBeginHover), updates it while the target answers true (OnUpdateHover), and ends
// it with OnEndHover when the target stops, another behaviour takes the pointer or a capture begins.

#include "InputBehavior.h"
#include "InputBehaviorModifierStates.h"

class UMouseHoverBehavior : public UInputBehavior
{
    OBJECT_BODY(UMouseHoverBehavior, UInputBehavior)

    /** The target is not owned; it must outlive the behaviour's registration. */
    void Initialize(IHoverBehaviorTarget* Target);

    bool WantsHoverEvents() const override { return true; }
    FInputCaptureRequest WantsHoverCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginHoverCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateHoverCapture(const FInputDeviceState& Input) override;
    void EndHoverCapture() override;

    FInputBehaviorModifierStates Modifiers;

private:
    IHoverBehaviorTarget* Target = nullptr;
};
