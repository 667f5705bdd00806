/*
 * Lets tests drive real behaviours and compare the outcome as a list of strings. Hit queries share
 * one position test and leave no trace in the log; actions are logged with the modifier flags held
 * at that moment, so a behaviour has to report modifier changes before the action they belong to.
 * A test initialises a behaviour with the target, adds it to the source's set and registers the
 * source with a router. Target and source must stay alive while the router can still reach them.
 */
#pragma once

// A behaviour target that logs every call it gets ("press", "drag+shift", ...) and is hit wherever
// the pointer is left of HitLimitX, and a behaviour source over a behaviour set of its own.

#include "BehaviorTargetInterfaces.h"
#include "InputBehaviorSet.h"
#include "InputRouter.h"

#include <functional>
#include <string>
#include <vector>

class FRecordingTarget : public IClickBehaviorTarget,
                         public IClickDragBehaviorTarget,
                         public IHoverBehaviorTarget,
                         public IMouseWheelBehaviorTarget
{
public:
    // ID 1 sets Shift and any other ID sets Ctrl. The flags keep their values until the next
    // update.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override
    {
        (ModifierID == 1 ? bShift : bCtrl) = bIsOn;
    }
    FInputRayHit IsHitByClick(const FInputDeviceRay& Pos) override { return HitAt(Pos); }
    void OnClicked(const FInputDeviceRay&) override { Record("click"); }
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& Pos) override { return HitAt(Pos); }
    void OnClickPress(const FInputDeviceRay&) override { Record("press"); }
    void OnClickDrag(const FInputDeviceRay&) override { Record("drag"); }
    void OnClickRelease(const FInputDeviceRay&) override
    {
        Record("release");
        // Runs after "release" is logged, so a test can change the router from inside the
        // callback.
        if (OnRelease)
        {
            OnRelease();
        }
    }
    void OnTerminateDragSequence() override { Record("terminate"); }
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& Pos) override { return HitAt(Pos); }
    void OnBeginHover(const FInputDeviceRay&) override { Record("hover-begin"); }
    // Returning false once the pointer is off the target tells the behaviour to end the hover;
    // that last update is still logged.
    bool OnUpdateHover(const FInputDeviceRay& Pos) override
    {
        Record("hover-update");
        return HitAt(Pos).bHit;
    }
    void OnEndHover() override { Record("hover-end"); }
    FInputRayHit ShouldRespondToMouseWheel(const FInputDeviceRay& Pos) override { return HitAt(Pos); }
    void OnMouseWheelScrollUp(const FInputDeviceRay&) override { Record("wheel-up"); }
    void OnMouseWheelScrollDown(const FInputDeviceRay&) override { Record("wheel-down"); }

    FInputRayHit HitAt(const FInputDeviceRay& Pos) const
    {
        // The limit itself is a miss: with 100, X 99 hits and X 100 does not.
        return Pos.ScreenPosition.X < HitLimitX ? FInputRayHit(HitDepth) : FInputRayHit();
    }

    double HitLimitX = 100.0;
    double HitDepth = 10.0;
    std::vector<std::string> Log;
    std::function<void()> OnRelease;

private:
    void Record(const char* Event)
    {
        // Shift always comes before Ctrl, as in "click+shift+ctrl", so expected strings have one
        // spelling.
        Log.push_back(std::string(Event) + (bShift ? "+shift" : "") + (bCtrl ? "+ctrl" : ""));
    }
    bool bShift = false;
    bool bCtrl = false;
};

class FTestBehaviorSource : public IInputBehaviorSource
{
public:
    FTestBehaviorSource() : Behaviors(NewObject<UInputBehaviorSet>()) {}
    // The source created the set, so it also gives it up for collection.
    ~FTestBehaviorSource() override { Behaviors->MarkAsGarbage(); }
    const UInputBehaviorSet* GetInputBehaviors() const override { return Behaviors; }

    TObjectPtr<UInputBehaviorSet> Behaviors;
};
