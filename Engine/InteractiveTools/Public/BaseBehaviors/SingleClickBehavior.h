#pragma once

// USingleClickInputBehavior: a press that the click target accepts captures the button; the
// release ends the capture and, when the target is still hit at the release position, clicks it.

#include "BaseBehaviors/AnyButtonInputBehavior.h"

#include <functional>

class USingleClickInputBehavior : public UAnyButtonInputBehavior
{
    OBJECT_BODY(USingleClickInputBehavior, UAnyButtonInputBehavior)

    /** The target is not owned; it must outlive the behaviour's registration. */
    void Initialize(IClickBehaviorTarget* Target);

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data) override;
    void ForceEndCapture(const FInputCaptureData& Data) override;

    /** When set, a press is considered only when it returns true. */
    std::function<bool(const FInputDeviceState&)> ModifierCheckFunc;
    /** Test the target again at the release position before clicking (else the press decides). */
    bool HitTestOnRelease = true;

private:
    IClickBehaviorTarget* Target = nullptr;
};
