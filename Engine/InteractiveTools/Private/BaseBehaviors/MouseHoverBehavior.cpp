/*
 * Turns pointer movement into begin, update and end calls on a hover target. The target's own hit
 * test decides whether a capture is requested, and each later update passes it the current device
 * ray until it returns false. Initialize has to supply the target first: without one no capture is
 * requested, and the begin and update steps rely on that check.
 */
#include "BaseBehaviors/MouseHoverBehavior.h"

#include "BaseBehaviors/AnyButtonInputBehavior.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMouseHoverBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UMouseHoverBehavior::Initialize(IHoverBehaviorTarget* InTarget)
{
    Target = InTarget;
}

FInputCaptureRequest UMouseHoverBehavior::WantsHoverCapture(const FInputDeviceState& Input)
{
    if (!Target)
    {
        return FInputCaptureRequest::Ignore();
    }
    const FInputRayHit Hit = Target->BeginHoverSequenceHitTest(UAnyButtonInputBehavior::GetDeviceRay(Input));
    return Hit.bHit ? FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth)
                    : FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate UMouseHoverBehavior::BeginHoverCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    // Modifier state is refreshed before the hover call, so the target handles the ray with
    // current modifiers.
    Modifiers.UpdateModifiers(Input, Target);
    Target->OnBeginHover(UAnyButtonInputBehavior::GetDeviceRay(Input));
    return FInputCaptureUpdate::Begin(this, Side);
}

FInputCaptureUpdate UMouseHoverBehavior::UpdateHoverCapture(const FInputDeviceState& Input)
{
    Modifiers.UpdateModifiers(Input, Target);
    return Target->OnUpdateHover(UAnyButtonInputBehavior::GetDeviceRay(Input)) ? FInputCaptureUpdate::Continue()
                                                                               : FInputCaptureUpdate::End();
}

void UMouseHoverBehavior::EndHoverCapture()
{
    if (Target)
    {
        Target->OnEndHover();
    }
}
