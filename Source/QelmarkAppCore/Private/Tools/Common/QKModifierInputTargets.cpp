// The two behaviours of the application tools' input pattern.

#include "Tools/Common/QKModifierInputTargets.h"

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "InteractiveTool.h"

void FQKModifierInputTargets::AddModifierInputBehaviors(UInteractiveTool* Tool)
{
    const auto Shift = [](const FInputDeviceState& Input) { return FInputDeviceState::IsShiftKeyDown(Input); };
    const auto Ctrl = [](const FInputDeviceState& Input) { return FInputDeviceState::IsCtrlKeyDown(Input); };
    UZVClickOrDragInputBehavior* ClickOrDrag = UZVClickOrDragInputBehavior::CreateNew(Tool);
    ClickOrDrag->Modifiers.RegisterModifier(ShiftModifierID, Shift);
    ClickOrDrag->Modifiers.RegisterModifier(CtrlModifierID, Ctrl);
    ClickOrDrag->Initialize(this, this);
    Tool->AddInputBehavior(ClickOrDrag);
    auto* Hover = NewObject<UMouseHoverBehavior>(Tool);
    Hover->Modifiers.RegisterModifier(ShiftModifierID, Shift);
    Hover->Modifiers.RegisterModifier(CtrlModifierID, Ctrl);
    Hover->Initialize(this);
    Tool->AddInputBehavior(Hover);
}

void FQKModifierInputTargets::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ShiftModifierID)
        bShiftDown = bIsOn;
    else if (ModifierID == CtrlModifierID)
        bCtrlDown = bIsOn;
}
