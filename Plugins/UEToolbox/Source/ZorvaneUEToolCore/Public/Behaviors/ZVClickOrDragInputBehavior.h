#pragma once

// UZVClickOrDragInputBehavior: one mouse button serving a click target and a drag target at once.
// A press that hits the click target is held as a possible click; once the pointer has travelled
// farther than ClickDistanceThreshold pixels with the button held, the drag target is asked whether
// a drag may begin at the press position. A press that misses the click target can start a drag at
// once. The targets are borrowed: the owner keeps them alive while the behaviour is registered.

#include "BaseBehaviors/AnyButtonInputBehavior.h"

#include <functional>

/** Receives the wheel while a drag runs (a brush resize during a stroke, for instance). */
class IZVDragWheelTarget
{
public:
    virtual ~IZVDragWheelTarget() = default;
    virtual void OnDragWheel(float WheelDelta) = 0;
};

class UZVClickOrDragInputBehavior : public UAnyButtonInputBehavior
{
    OBJECT_BODY(UZVClickOrDragInputBehavior, UAnyButtonInputBehavior)

    /** A new behaviour under Outer; the caller registers modifiers, calls Initialize and adds it. */
    static UZVClickOrDragInputBehavior* CreateNew(UObject* Outer);

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override;
    FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side) override;
    FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data) override;
    void ForceEndCapture(const FInputCaptureData& Data) override;

    /** Stores both targets (either may be null; neither is owned). */
    virtual void Initialize(IClickBehaviorTarget* InClickTarget, IClickDragBehaviorTarget* InDragTarget);
    virtual void SetDragWheelTarget(IZVDragWheelTarget* Target);

    /** Kept for owners that set it; modifier states are refreshed at every update regardless. */
    bool bUpdateModifiersDuringDrag = false;
    /** A press that misses the click target asks the drag target at once. */
    bool bBeginDragIfClickTargetNotHit = true;
    /** Pixels the pointer must exceed, button held, before a click turns into a drag. */
    float ClickDistanceThreshold = 2.5f;
    /** Capture every Ctrl+press, wanted or not, so that no lower-priority behaviour sees Ctrl+click. */
    bool bConsumeEditorCtrlClickDrag = false;

    /** When set, a press is considered only if it answers true. */
    std::function<bool(const FInputDeviceState&)> CaptureCheckFunc;

    bool IsInDrag() const { return bInDrag; }

protected:
    void RefreshModifiers(const FInputDeviceState& Input);

    IClickBehaviorTarget* ClickTarget = nullptr;
    IClickDragBehaviorTarget* DragTarget = nullptr;
    IZVDragWheelTarget* DragWheelTarget = nullptr;
    FVector2D PressPosition = FVector2D(0, 0);
    FRay PressRay = FRay(FVector(0, 0, 0), FVector(0, 0, 1), true);
    bool bInDrag = false;
    bool bBeginDragOnCapture = false;
};
