#pragma once

// URightClickDragClutchMechanic: turns a right-button drag, made while a modifier key of the
// owning tool is held, into per-step screen deltas that the tool maps onto numeric settings (size,
// height, rotation, brush radius). While the key is down it claims the drag at depth 0, ahead of
// every other click-drag behaviour of the tool; with the key up it claims nothing, so left-button
// work and other right-button behaviours are untouched.

#include "BehaviorTargetInterfaces.h"
#include "InputBehaviorModifierStates.h"
#include "UObject/Object.h"

#include <functional>

class UInteractiveTool;

class URightClickDragClutchMechanic : public UObject, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(URightClickDragClutchMechanic, UObject)

    /** The modifier identifier the clutch key is registered under on both behaviours. */
    static constexpr int ClutchModifierID = 2;

    /** Adds a right-button click-drag behaviour and a hover behaviour, both targeting this mechanic,
        to Host; ClutchKeyTest (consumed) tells from the input state whether the clutch key is held. */
    void Setup(UInteractiveTool* Host, FInputBehaviorModifierStates::FKeyStateFunction ClutchKeyTest);

    /** Extra condition asked when a drag would start; returns true unless the tool replaces it. */
    std::function<bool()> CanBeginClutchDrag = []() { return true; };
    /** Told false when a drag begins and true when it ends (release or termination). */
    std::function<void(bool)> OnClutchDragStateChange;
    /** One scalar per drag step: horizontal minus vertical movement in pixels (right or up is positive). */
    std::function<void(float)> OnClutchDragDelta;
    /** Horizontal and vertical movement in pixels since the previous step (screen Y grows downwards). */
    std::function<void(float, float)> OnClutchDragDelta2D;

    bool bClutchKeyDown = false;
    FInputDeviceRay PressRay = FInputDeviceRay(FRay(FVector(0, 0, 0), FVector(0, 0, 1)));
    FInputDeviceRay LastRay = FInputDeviceRay(FRay(FVector(0, 0, 0), FVector(0, 0, 1)));

    // Both interfaces.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;

    // IClickDragBehaviorTarget
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;

    // IHoverBehaviorTarget: the hover behaviour only keeps bClutchKeyDown current between drags.
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override { (void)DevicePos; }
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override
    {
        (void)DevicePos;
        return false;
    }
    void OnEndHover() override {}
};
