/*
 * Turns a press, drag and release into calls on a click-drag target. WantsCapture asks the target
 * whether a sequence may begin; BeginCapture then reports the press, UpdateCapture reports drags
 * until the release, and ForceEndCapture tells the target that the sequence was cut short.
 */
#include "BaseBehaviors/ClickDragBehavior.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UClickDragInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UClickDragInputBehavior::Initialize(IClickDragBehaviorTarget* InTarget)
{
    Target = InTarget;
}

FInputCaptureRequest UClickDragInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    // The target is tested first because it is used below; an unset modifier check accepts any
    // modifiers.
    if (!Target || !IsPressed(Input) || (ModifierCheckFunc && !ModifierCheckFunc(Input)))
    {
        return FInputCaptureRequest::Ignore();
    }
    const FInputRayHit Hit = Target->CanBeginClickDragSequence(GetDeviceRay(Input));
    return Hit.bHit ? FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth)
                    : FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate UClickDragInputBehavior::BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    // Modifiers go first, so the target already knows them when it handles the press.
    Modifiers.UpdateModifiers(Input, Target);
    Target->OnClickPress(GetDeviceRay(Input));
    return FInputCaptureUpdate::Begin(this, Side);
}

FInputCaptureUpdate UClickDragInputBehavior::UpdateCapture(const FInputDeviceState& Input,
                                                           const FInputCaptureData& Data)
{
    (void)Data;
    // Without this flag the target keeps the modifiers it had at the press.
    if (bUpdateModifiersDuringDrag)
    {
        Modifiers.UpdateModifiers(Input, Target);
    }
    // The update that sees the release reports only that, with no last drag.
    if (IsReleased(Input))
    {
        Target->OnClickRelease(GetDeviceRay(Input));
        return FInputCaptureUpdate::End();
    }
    Target->OnClickDrag(GetDeviceRay(Input));
    return FInputCaptureUpdate::Continue();
}

void UClickDragInputBehavior::ForceEndCapture(const FInputCaptureData& Data)
{
    (void)Data;
    if (Target)
    {
        Target->OnTerminateDragSequence();
    }
}
