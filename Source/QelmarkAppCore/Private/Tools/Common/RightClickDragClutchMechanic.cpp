// The clutch mechanic's behaviours and the deltas it reports per drag step.

#include "Tools/Common/RightClickDragClutchMechanic.h"

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseBehaviors/MouseHoverBehavior.h"
#include "InteractiveTool.h"
#include "UObject/Reflection.h"

#include <limits>

// Turns a right-button drag with the clutch key held into small deltas passed to callbacks. Setup
// adds a drag and a hover behaviour to the host; both report the key to OnUpdateModifierState,
// whose flag decides whether a press may start a drag. Press, drag and release then reach
// OnClutchDragStateChange and the delta callbacks, each of which may be left unset. The state
// callback gets false when a drag starts and true when it ends.
BEGIN_OBJECT_CLASS(URightClickDragClutchMechanic, "QelmarkAppCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void URightClickDragClutchMechanic::Setup(UInteractiveTool* Host,
                                          FInputBehaviorModifierStates::FKeyStateFunction ClutchKeyTest)
{
    if (!Host)
        return;
    auto* DragBehavior = NewObject<UClickDragInputBehavior>(this);
    DragBehavior->SetUseRightMouseButton();
    // The key test is copied here because the hover behaviour below takes it by move; this
    // registration has to come first.
    DragBehavior->Modifiers.RegisterModifier(ClutchModifierID, ClutchKeyTest);
    DragBehavior->Initialize(this);
    // The engine behaviour reports modifiers only once a drag has begun, and the hover hit test never
    // starts a hover, so the key state is taken from the press itself before the start test runs.
    DragBehavior->ModifierCheckFunc = [this, DragBehavior](const FInputDeviceState& Input) {
        DragBehavior->Modifiers.UpdateModifiers(Input, static_cast<IClickDragBehaviorTarget*>(this));
        // The check itself lets every press through; CanBeginClickDragSequence makes the decision.
        return true;
    };
    auto* HoverBehavior = NewObject<UMouseHoverBehavior>(this);
    HoverBehavior->Modifiers.RegisterModifier(ClutchModifierID, std::move(ClutchKeyTest));
    HoverBehavior->Initialize(this);
    Host->AddInputBehavior(DragBehavior, this);
    Host->AddInputBehavior(HoverBehavior, this);
}

void URightClickDragClutchMechanic::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ClutchModifierID)
        bClutchKeyDown = bIsOn;
}

FInputRayHit URightClickDragClutchMechanic::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    // An unset CanBeginClutchDrag counts as permission, so the key alone is then enough.
    if (bClutchKeyDown && (!CanBeginClutchDrag || CanBeginClutchDrag()))
        return FInputRayHit(0.0);
    FInputRayHit Miss;
    Miss.HitDepth = std::numeric_limits<float>::max();
    return Miss;
}

void URightClickDragClutchMechanic::OnClickPress(const FInputDeviceRay& PressPos)
{
    PressRay = PressPos;
    // Starting from the press position makes the first delta the distance from the press, not from
    // an earlier drag.
    LastRay = PressPos;
    if (OnClutchDragStateChange)
        OnClutchDragStateChange(false);
}

void URightClickDragClutchMechanic::OnClickDrag(const FInputDeviceRay& DragPos)
{
    const double DeltaX = DragPos.ScreenPosition.X - LastRay.ScreenPosition.X;
    const double DeltaY = DragPos.ScreenPosition.Y - LastRay.ScreenPosition.Y;
    // Moving LastRay on at each event makes the deltas per step, so their sum is the whole
    // movement since the press.
    LastRay = DragPos;
    if (OnClutchDragDelta2D)
        OnClutchDragDelta2D(float(DeltaX), float(DeltaY));
    // Folds both axes into one number: rightward movement and decreasing Y both raise it. A step
    // of X +6 and Y -4 gives 10.
    if (OnClutchDragDelta)
        OnClutchDragDelta(float(DeltaX - DeltaY));
}

void URightClickDragClutchMechanic::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    if (OnClutchDragStateChange)
        OnClutchDragStateChange(true);
}

void URightClickDragClutchMechanic::OnTerminateDragSequence()
{
    // An interrupted drag sends the same end signal as a release, so listeners can close their
    // change either way.
    if (OnClutchDragStateChange)
        OnClutchDragStateChange(true);
}

FInputRayHit URightClickDragClutchMechanic::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    return FInputRayHit();
}
