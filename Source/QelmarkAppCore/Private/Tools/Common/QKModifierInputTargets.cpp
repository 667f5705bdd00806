// The two behaviours of the application tools' input pattern.

#include "Tools/Common/QKModifierInputTargets.h"

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "InteractiveTool.h"

// Adds a click-or-drag behaviour and a hover behaviour to a tool, both watching Shift and Ctrl
// under the same two IDs, so one handler serves both. FQKModifierInputTargets passes itself as all
// three targets and turns the modifier reports into its two flags. A class that calls the free
// function directly has to compare against the same IDs in its own handler.
void QK::AddShiftCtrlInputBehaviors(UInteractiveTool* Tool, IClickBehaviorTarget* ClickTarget,
                                    IClickDragBehaviorTarget* DragTarget, IHoverBehaviorTarget* HoverTarget)
{
    constexpr int ShiftModifierID = FQKModifierInputTargets::ShiftModifierID;
    constexpr int CtrlModifierID = FQKModifierInputTargets::CtrlModifierID;
    const auto Shift = [](const FInputDeviceState& Input) { return FInputDeviceState::IsShiftKeyDown(Input); };
    const auto Ctrl = [](const FInputDeviceState& Input) { return FInputDeviceState::IsCtrlKeyDown(Input); };
    UZVClickOrDragInputBehavior* ClickOrDrag = UZVClickOrDragInputBehavior::CreateNew(Tool);
    ClickOrDrag->Modifiers.RegisterModifier(ShiftModifierID, Shift);
    ClickOrDrag->Modifiers.RegisterModifier(CtrlModifierID, Ctrl);
    ClickOrDrag->Initialize(ClickTarget, DragTarget);
    Tool->AddInputBehavior(ClickOrDrag);
    auto* Hover = NewObject<UMouseHoverBehavior>(Tool);
    Hover->Modifiers.RegisterModifier(ShiftModifierID, Shift);
    Hover->Modifiers.RegisterModifier(CtrlModifierID, Ctrl);
    Hover->Initialize(HoverTarget);
    Tool->AddInputBehavior(Hover);
}

void FQKModifierInputTargets::AddModifierInputBehaviors(UInteractiveTool* Tool)
{
    QK::AddShiftCtrlInputBehaviors(Tool, this, this, this);
}

void FQKModifierInputTargets::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    // An unknown ID changes neither flag, so further modifiers can be registered without
    // disturbing these two.
    if (ModifierID == ShiftModifierID)
        bShiftDown = bIsOn;
    else if (ModifierID == CtrlModifierID)
        bCtrlDown = bIsOn;
}
