// The click-or-drag behaviour's capture protocol: which press it claims (click target first, then
// the drag target, then Ctrl presses when asked to consume them), when a held click turns into a
// drag, and what each target hears on release or when the router takes the capture away.

#include "Behaviors/ZVClickOrDragInputBehavior.h"

#include "UObject/Reflection.h"

#include <limits>

BEGIN_OBJECT_CLASS(UZVClickOrDragInputBehavior, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bUpdateModifiersDuringDrag)
    OBJECT_PROPERTY(bBeginDragIfClickTargetNotHit)
    OBJECT_PROPERTY(ClickDistanceThreshold)
    OBJECT_PROPERTY(bConsumeEditorCtrlClickDrag)
END_OBJECT_CLASS()

namespace
{
// A capture taken only to swallow a Ctrl press: any behaviour with a real hit wins over it.
constexpr double UnhitDepth = std::numeric_limits<double>::max();

// Looks at all three buttons, unlike IsPressed, so a Ctrl press can be swallowed whichever button
// made it.
bool AnyButtonPressed(const FInputDeviceState& Input)
{
    return Input.Mouse.Left.bPressed || Input.Mouse.Middle.bPressed || Input.Mouse.Right.bPressed;
}
} // namespace

UZVClickOrDragInputBehavior* UZVClickOrDragInputBehavior::CreateNew(UObject* Outer)
{
    return NewObject<UZVClickOrDragInputBehavior>(Outer);
}

void UZVClickOrDragInputBehavior::Initialize(IClickBehaviorTarget* InClickTarget, IClickDragBehaviorTarget* InDragTarget)
{
    ClickTarget = InClickTarget;
    DragTarget = InDragTarget;
}

void UZVClickOrDragInputBehavior::SetDragWheelTarget(IZVDragWheelTarget* Target) { DragWheelTarget = Target; }

void UZVClickOrDragInputBehavior::RefreshModifiers(const FInputDeviceState& Input)
{
    // Both targets are told about modifier changes, whichever of them ends up with the press.
    Modifiers.UpdateModifiers(Input, ClickTarget);
    Modifiers.UpdateModifiers(Input, DragTarget);
}

FInputCaptureRequest UZVClickOrDragInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    // Carries the outcome of this request over to BeginCapture. Cleared each time, so that a drag
    // hit from an earlier request can't start a drag on a press the click target claimed.
    bBeginDragOnCapture = false;
    if (IsPressed(Input) && (!CaptureCheckFunc || CaptureCheckFunc(Input)))
    {
        const FInputDeviceRay Ray = GetDeviceRay(Input);
        const FInputRayHit ClickHit = ClickTarget ? ClickTarget->IsHitByClick(Ray) : FInputRayHit();
        if (ClickHit.bHit)
        {
            // Returns before the drag target is asked: a click hit wins even if a drag hit would
            // lie nearer.
            return FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, ClickHit.HitDepth);
        }
        if (bBeginDragIfClickTargetNotHit && DragTarget)
        {
            const FInputRayHit DragHit = DragTarget->CanBeginClickDragSequence(Ray);
            if (DragHit.bHit)
            {
                bBeginDragOnCapture = true;
                return FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, DragHit.HitDepth);
            }
        }
    }
    // Also reached when neither target was hit or CaptureCheckFunc refused the press, so a Ctrl
    // press is still consumed in those cases.
    if (AnyButtonPressed(Input) && Input.bCtrlKeyDown && bConsumeEditorCtrlClickDrag)
    {
        return FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, UnhitDepth);
    }
    FInputCaptureRequest Ignore = FInputCaptureRequest::Ignore();
    Ignore.HitDepth = UnhitDepth;
    return Ignore;
}

FInputCaptureUpdate UZVClickOrDragInputBehavior::BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    (void)Side;
    RefreshModifiers(Input);
    // Kept for UpdateCapture, which measures the travel from here and asks the drag target about
    // this spot.
    PressPosition = Input.Mouse.Position2D;
    PressRay = Input.Mouse.WorldRay;
    bInDrag = false;
    if (bBeginDragOnCapture && DragTarget)
    {
        bInDrag = true;
        DragTarget->OnClickPress(GetDeviceRay(Input));
    }
    return FInputCaptureUpdate::Begin(this, EInputCaptureSide::Any);
}

FInputCaptureUpdate UZVClickOrDragInputBehavior::UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data)
{
    (void)Data;
    RefreshModifiers(Input);
    const FInputDeviceRay Ray = GetDeviceRay(Input);
    // Asked again at each update until the drag target accepts. With a threshold of 5, a move by
    // (3, 4) travels exactly 5 and stays a click; a move by (6, 0) may become a drag.
    if (!bInDrag && DragTarget)
    {
        const float Travelled = static_cast<float>(FVector2D::Distance(PressPosition, Input.Mouse.Position2D));
        // The drag target decides at the press position, where the user meant to grab.
        if (Travelled > ClickDistanceThreshold &&
            DragTarget->CanBeginClickDragSequence(FInputDeviceRay(PressRay, PressPosition)).bHit)
        {
            bInDrag = true;
            // The hit test used the press position, but the press itself is reported at the
            // current ray.
            DragTarget->OnClickPress(Ray);
        }
    }
    // Handled before the drag step: if one update both passes the threshold and releases, the
    // target hears a press and a release with no drag in between.
    if (IsReleased(Input))
    {
        if (bInDrag)
        {
            DragTarget->OnClickRelease(Ray);
            bInDrag = false;
        }
        else if (ClickTarget && ClickTarget->IsHitByClick(Ray).bHit)
        {
            // The hit is tested again at the release position, so a click that slid off its target
            // ends without a call.
            ClickTarget->OnClicked(Ray);
        }
        return FInputCaptureUpdate::End();
    }
    // An update that has just started a drag also reports its first drag step here. The wheel is
    // forwarded only while dragging.
    if (bInDrag)
    {
        DragTarget->OnClickDrag(Ray);
        if (Input.Mouse.WheelDelta != 0.0f && DragWheelTarget)
        {
            DragWheelTarget->OnDragWheel(Input.Mouse.WheelDelta);
        }
    }
    return FInputCaptureUpdate::Continue();
}

void UZVClickOrDragInputBehavior::ForceEndCapture(const FInputCaptureData& Data)
{
    (void)Data;
    // A running drag hears a termination instead of a release. A held click has told its target
    // nothing yet, so it ends silently.
    if (bInDrag && DragTarget)
    {
        DragTarget->OnTerminateDragSequence();
    }
    bInDrag = false;
}
