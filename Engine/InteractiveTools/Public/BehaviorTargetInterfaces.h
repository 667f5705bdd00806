#pragma once

// The interfaces through which input behaviours talk to the objects they serve (tools, gizmos,
// interactions). Behaviours hold their targets without owning them.

#include "InputState.h"

class IModifierToggleBehaviorTarget
{
public:
    virtual ~IModifierToggleBehaviorTarget() = default;
    /** The state of a registered modifier (an id its owner chose, such as 1 for Shift) is now bIsOn. */
    virtual void OnUpdateModifierState(int ModifierID, bool bIsOn) { (void)ModifierID; (void)bIsOn; }
};

class IClickBehaviorTarget : public IModifierToggleBehaviorTarget
{
public:
    /** Whether a click at this ray would be for this target, and at what depth. */
    virtual FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) = 0;
    virtual void OnClicked(const FInputDeviceRay& ClickPos) = 0;
};

class IClickDragBehaviorTarget : public IModifierToggleBehaviorTarget
{
public:
    /** Whether a drag pressed at this ray would be for this target, and at what depth. */
    virtual FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) = 0;
    virtual void OnClickPress(const FInputDeviceRay& PressPos) = 0;
    virtual void OnClickDrag(const FInputDeviceRay& DragPos) = 0;
    virtual void OnClickRelease(const FInputDeviceRay& ReleasePos) = 0;
    /** The drag was cut off without a release (the capture was taken away). */
    virtual void OnTerminateDragSequence() = 0;
};

class IHoverBehaviorTarget : public IModifierToggleBehaviorTarget
{
public:
    /** Whether hovering at this ray would be for this target, and at what depth. */
    virtual FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) = 0;
    virtual void OnBeginHover(const FInputDeviceRay& DevicePos) = 0;
    /** False ends the hover. */
    virtual bool OnUpdateHover(const FInputDeviceRay& DevicePos) = 0;
    virtual void OnEndHover() = 0;
};

class IMouseWheelBehaviorTarget : public IModifierToggleBehaviorTarget
{
public:
    /** Whether a wheel step at this ray is for this target, and at what depth. */
    virtual FInputRayHit ShouldRespondToMouseWheel(const FInputDeviceRay& CurrentPos) = 0;
    virtual void OnMouseWheelScrollUp(const FInputDeviceRay& CurrentPos) = 0;
    virtual void OnMouseWheelScrollDown(const FInputDeviceRay& CurrentPos) = 0;
};
