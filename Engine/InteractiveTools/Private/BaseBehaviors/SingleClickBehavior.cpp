/*
 * Captures a button press over a target and turns the matching release into a click. The press
 * only claims the capture; the click is sent from UpdateCapture on release, and a capture that is
 * forced to end sends nothing.
 */
#include "BaseBehaviors/SingleClickBehavior.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USingleClickInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void USingleClickInputBehavior::Initialize(IClickBehaviorTarget* InTarget)
{
    Target = InTarget;
}

FInputCaptureRequest USingleClickInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    // The modifier check is optional, and leaving it unset accepts the press with whatever
    // modifiers are held.
    if (!Target || !IsPressed(Input) || (ModifierCheckFunc && !ModifierCheckFunc(Input)))
    {
        return FInputCaptureRequest::Ignore();
    }
    const FInputRayHit Hit = Target->IsHitByClick(GetDeviceRay(Input));
    return Hit.bHit ? FInputCaptureRequest::Begin(this, EInputCaptureSide::Any, Hit.HitDepth)
                    : FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate USingleClickInputBehavior::BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    Modifiers.UpdateModifiers(Input, Target);
    return FInputCaptureUpdate::Begin(this, Side);
}

FInputCaptureUpdate USingleClickInputBehavior::UpdateCapture(const FInputDeviceState& Input,
                                                             const FInputCaptureData& Data)
{
    (void)Data;
    if (!IsReleased(Input))
    {
        return FInputCaptureUpdate::Continue();
    }
    const FInputDeviceRay Ray = GetDeviceRay(Input);
    // With HitTestOnRelease set, sliding off the target before letting go cancels the click;
    // otherwise a release anywhere counts. The capture ends in both cases.
    if (Target && (!HitTestOnRelease || Target->IsHitByClick(Ray).bHit))
    {
        Modifiers.UpdateModifiers(Input, Target);
        Target->OnClicked(Ray);
    }
    return FInputCaptureUpdate::End();
}

void USingleClickInputBehavior::ForceEndCapture(const FInputCaptureData& Data)
{
    (void)Data;  // a click that never got its release simply does not happen
}
