#pragma once

// USingleClickOrDragInputBehavior: one button for a click target and a drag target. A press that
// hits the click target is held as a click; it becomes a drag once the pointer has moved farther
// than ClickDistanceThreshold and the drag target accepts the press position. A press that misses
// the click target starts a drag at once when the drag target accepts it.

#include "BaseBehaviors/AnyButtonInputBehavior.h"

class USingleClickOrDragInputBehavior : public UAnyButtonInputBehavior
{
    OBJECT_BODY(USingleClickOrDragInputBehavior, UAnyButtonInputBehavior)

    /** Neither target is owned; either may be null. */
    void Initialize(IClickBehaviorTarget* ClickTarget, IClickDragBehaviorTarget* DragTarget);

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data) override;
    void ForceEndCapture(const FInputCaptureData& Data) override;

    /** Pixels the pointer must travel, button held, before a click turns into a drag. */
    float ClickDistanceThreshold = 5.0f;
    bool bBeginDragIfClickTargetNotHit = true;

private:
    IClickBehaviorTarget* ClickTarget = nullptr;
    IClickDragBehaviorTarget* DragTarget = nullptr;
    FVector2D PressPosition = FVector2D(0, 0);
    FRay PressRay;
    bool bInDrag = false;
    bool bBeginDragOnCapture = false;
};
