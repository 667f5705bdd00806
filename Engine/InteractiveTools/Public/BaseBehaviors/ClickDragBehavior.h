#pragma once

// UClickDragInputBehavior: a press that the drag target accepts starts a press, drag, release
// sequence on it; the sequence holds the button until release, or is terminated when the capture
// is taken away. Works with any mouse button.

#include "BaseBehaviors/AnyButtonInputBehavior.h"

#include <functional>

class UClickDragInputBehavior : public UAnyButtonInputBehavior
{
    OBJECT_BODY(UClickDragInputBehavior, UAnyButtonInputBehavior)

    /** The target is not owned; it must outlive the behaviour's registration. */
    void Initialize(IClickDragBehaviorTarget* Target);

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data) override;
    void ForceEndCapture(const FInputCaptureData& Data) override;

    /** When set, a press is considered only when it returns true. */
    std::function<bool(const FInputDeviceState&)> ModifierCheckFunc;
    /** Report modifier changes to the target during the drag, not only at the press. */
    bool bUpdateModifiersDuringDrag = true;

private:
    IClickDragBehaviorTarget* Target = nullptr;
};
