#pragma once

// The input pattern every application tool starts from: a click-or-drag behaviour and a hover
// behaviour, both reporting Shift as modifier 1 and Ctrl as modifier 2 to the tool. The targets
// here only keep those two flags and claim nothing (every hit test misses), so a tool that needs
// no pointer input never takes clicks or drags away from the camera; tools that do override the
// hit tests and handlers they use.

#include "BehaviorTargetInterfaces.h"

class UInteractiveTool;

namespace QK
{
/** Adds to Tool a click-or-drag behaviour (clicks to ClickTarget, drags to DragTarget) and a hover
    behaviour to HoverTarget, both reporting Shift as modifier 1 and Ctrl as modifier 2. */
void AddShiftCtrlInputBehaviors(UInteractiveTool* Tool, IClickBehaviorTarget* ClickTarget,
                                IClickDragBehaviorTarget* DragTarget, IHoverBehaviorTarget* HoverTarget);
} // namespace QK

class FQKModifierInputTargets : public IClickBehaviorTarget, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
public:
    static constexpr int ShiftModifierID = 1;
    static constexpr int CtrlModifierID = 2;

    /** Adds the click-or-drag and hover behaviours (Shift = 1, Ctrl = 2) targeting this object to Tool. */
    void AddModifierInputBehaviors(UInteractiveTool* Tool);

    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;

    FInputRayHit IsHitByClick(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClicked(const FInputDeviceRay&) override {}
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClickPress(const FInputDeviceRay&) override {}
    void OnClickDrag(const FInputDeviceRay&) override {}
    void OnClickRelease(const FInputDeviceRay&) override {}
    void OnTerminateDragSequence() override {}
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnBeginHover(const FInputDeviceRay&) override {}
    bool OnUpdateHover(const FInputDeviceRay&) override { return true; }
    void OnEndHover() override {}

    bool bShiftDown = false;
    bool bCtrlDown = false;
};
