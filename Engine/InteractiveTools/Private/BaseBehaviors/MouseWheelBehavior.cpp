/*
 * Reports wheel motion to a target as single scroll-up or scroll-down calls. A capture lasts for
 * one event: it is requested only for a nonzero wheel delta over a spot the target accepts, and
 * BeginCapture delivers the scroll and ends at once.
 */
#include "BaseBehaviors/MouseWheelBehavior.h"

#include "BaseBehaviors/AnyButtonInputBehavior.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMouseWheelInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UMouseWheelInputBehavior::Initialize(IMouseWheelBehaviorTarget* InTarget)
{
    Target = InTarget;
}

FInputCaptureRequest UMouseWheelInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    if (!Target || Input.Mouse.WheelDelta == 0.0f)
    {
        return FInputCaptureRequest::Ignore();
    }
    const FInputRayHit Hit = Target->ShouldRespondToMouseWheel(UAnyButtonInputBehavior::GetDeviceRay(Input));
    return Hit.bHit ? FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth)
                    : FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate UMouseWheelInputBehavior::BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    (void)Side;
    Modifiers.UpdateModifiers(Input, Target);
    const FInputDeviceRay Ray = UAnyButtonInputBehavior::GetDeviceRay(Input);
    // WantsCapture has turned away a zero delta, so the else branch means a negative one. Only the
    // sign counts: deltas of 0.5 and 3.0 both give one scroll-up call.
    if (Input.Mouse.WheelDelta > 0.0f)
    {
        Target->OnMouseWheelScrollUp(Ray);
    }
    else
    {
        Target->OnMouseWheelScrollDown(Ray);
    }
    return FInputCaptureUpdate::End();
}

FInputCaptureUpdate UMouseWheelInputBehavior::UpdateCapture(const FInputDeviceState& Input,
                                                            const FInputCaptureData& Data)
{
    (void)Input;
    (void)Data;
    return FInputCaptureUpdate::End();
}
