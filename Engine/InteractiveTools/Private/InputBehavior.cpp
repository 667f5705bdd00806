/*
 * Supplies the defaults for a behaviour that takes no input: requests and begins are ignored, and
 * updates end. InputRouter calls these through the base class, so a subclass overrides just the
 * capture or hover steps it needs.
 */
#include "InputBehavior.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInputBehavior, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

FInputCaptureRequest UInputBehavior::WantsCapture(const FInputDeviceState& Input)
{
    (void)Input;
    return FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate UInputBehavior::BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    (void)Input;
    (void)Side;
    return FInputCaptureUpdate::Ignore();
}

FInputCaptureUpdate UInputBehavior::UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data)
{
    (void)Input;
    (void)Data;
    // Ending is the default so that a subclass which begins a capture but does not override this
    // gives it up at the next event, instead of blocking other behaviours indefinitely.
    return FInputCaptureUpdate::End();
}

void UInputBehavior::ForceEndCapture(const FInputCaptureData& Data)
{
    (void)Data;
}

FInputCaptureRequest UInputBehavior::WantsHoverCapture(const FInputDeviceState& Input)
{
    (void)Input;
    return FInputCaptureRequest::Ignore();
}

FInputCaptureUpdate UInputBehavior::BeginHoverCapture(const FInputDeviceState& Input, EInputCaptureSide Side)
{
    (void)Input;
    (void)Side;
    return FInputCaptureUpdate::Ignore();
}

FInputCaptureUpdate UInputBehavior::UpdateHoverCapture(const FInputDeviceState& Input)
{
    (void)Input;
    return FInputCaptureUpdate::End();
}

void UInputBehavior::EndHoverCapture()
{
}
