/*
 * Decides whether one press becomes a click or a drag, and sends it to the click target or the
 * drag target. WantsCapture chooses who can claim the press, BeginCapture records where it
 * happened, and UpdateCapture switches to a drag once the pointer has moved far enough. bInDrag
 * holds that choice and guards the drag calls, so a release produces a drag release or a click but
 * not both.
 */
#include "BaseBehaviors/SingleClickOrDragBehavior.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USingleClickOrDragInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void USingleClickOrDragInputBehavior::Initialize(IClickBehaviorTarget* InClickTarget,
                                                 IClickDragBehaviorTarget* InDragTarget)
{
    ClickTarget = InClickTarget;
    DragTarget = InDragTarget;
}

FInputCaptureRequest USingleClickOrDragInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    // Reset on each request so that a drag decision from an earlier press cannot leak into this
    // one.
    bBeginDragOnCapture = false;
    if (!IsPressed(Input))
    {
        return FInputCaptureRequest::Ignore();
    }
    const FInputDeviceRay Ray = GetDeviceRay(Input);
    if (ClickTarget)
    {
        const FInputRayHit Hit = ClickTarget->IsHitByClick(Ray);
        if (Hit.bHit)
        {
            return FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth);
        }
    }
    // The click target has first claim. The drag target is asked here only when the click target
    // was absent or missed, and then the drag starts at the press without waiting for movement.
    if (DragTarget && bBeginDragIfClickTargetNotHit)
    {
        const FInputRayHit Hit = DragTarget->CanBeginClickDragSequence(Ray);
        if (Hit.bHit)
        {
            bBeginDragOnCapture = true;
            return FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth);
        }
    }
    return FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate USingleClickOrDragInputBehavior::BeginCapture(const FInputDeviceState& Input,
                                                                  EInputCaptureSide Side)
{
    Modifiers.UpdateModifiers(Input, ClickTarget);
    Modifiers.UpdateModifiers(Input, DragTarget);
    PressPosition = Input.Mouse.Position2D;
    PressRay = Input.Mouse.WorldRay;
    bInDrag = false;
    if (bBeginDragOnCapture && DragTarget)
    {
        bInDrag = true;
        DragTarget->OnClickPress(GetDeviceRay(Input));
    }
    return FInputCaptureUpdate::Begin(this, Side);
}

FInputCaptureUpdate USingleClickOrDragInputBehavior::UpdateCapture(const FInputDeviceState& Input,
                                                                   const FInputCaptureData& Data)
{
    (void)Data;
    const FInputDeviceRay Ray = GetDeviceRay(Input);
    // The distance must exceed the threshold: with a threshold of 5, a move of exactly 5 is still
    // a click and 5.1 may start a drag. The drag target is tested at the original press point, so
    // it matters where the button went down, not where the pointer is now.
    if (!bInDrag && DragTarget &&
        FVector2D::Distance(PressPosition, Input.Mouse.Position2D) > ClickDistanceThreshold &&
        DragTarget->CanBeginClickDragSequence(FInputDeviceRay(PressRay, PressPosition)).bHit)
    {
        bInDrag = true;
        DragTarget->OnClickPress(Ray);
    }
    if (IsReleased(Input))
    {
        if (bInDrag)
        {
            // Cleared before the callback, so a forced end arriving during the release does not
            // also terminate the drag.
            bInDrag = false;
            DragTarget->OnClickRelease(Ray);
        }
        else if (ClickTarget && ClickTarget->IsHitByClick(Ray).bHit)
        {
            ClickTarget->OnClicked(Ray);
        }
        return FInputCaptureUpdate::End();
    }
    if (bInDrag)
    {
        DragTarget->OnClickDrag(Ray);
    }
    return FInputCaptureUpdate::Continue();
}

void USingleClickOrDragInputBehavior::ForceEndCapture(const FInputCaptureData& Data)
{
    (void)Data;
    if (bInDrag && DragTarget)
    {
        DragTarget->OnTerminateDragSequence();
    }
    bInDrag = false;
}
