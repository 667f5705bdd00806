#pragma once

// USceneObjectSelectionInteraction: click selection of scene objects: a click selects the object
// under the cursor alone, Shift adds it, Ctrl toggles it, and a click on empty space clears the
// selection. Clicks are hits only while the selection may change (no tool is active).

#include "BaseBehaviors/SingleClickBehavior.h"
#include "BehaviorTargetInterfaces.h"
#include "InputBehaviorSet.h"

#include <functional>

class USceneObjectSelectionInteraction : public UObject, public IInputBehaviorSource, public IClickBehaviorTarget
{
    OBJECT_BODY(USceneObjectSelectionInteraction, UObject)

    /** Stores the predicate and makes the click behaviour (modifier 1 Shift, 2 Ctrl) and its set. */
    void Initialize(std::function<bool()> CanChangeSelection);

    const UInputBehaviorSet* GetInputBehaviors() const override { return BehaviorSet; }

    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    /** A miss while the selection may not change; else a hit at the nearest object, or at the
        farthest depth on empty space so that any nearer behaviour wins. */
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;

    TObjectPtr<USingleClickInputBehavior> ClickBehavior;
    TObjectPtr<UInputBehaviorSet> BehaviorSet;
    std::function<bool()> CanChangeSelectionCallback = [] { return true; };
    bool bAddToSelectionEnabled = false;
    bool bToggleSelectionEnabled = false;
};
