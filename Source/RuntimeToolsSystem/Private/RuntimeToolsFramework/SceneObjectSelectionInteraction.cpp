/*
 * Turns a mouse click in the scene into a selection change. Initialize registers Shift and Ctrl as
 * modifiers of a click behavior that reports to this object; OnUpdateModifierState stores their
 * state, IsHitByClick decides whether a click is taken, and OnClicked applies it. Both click
 * methods cast the ray into the scene themselves, so no hit object is carried from one to the
 * other.
 */
#include "RuntimeToolsFramework/SceneObjectSelectionInteraction.h"

#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USceneObjectSelectionInteraction, "RuntimeToolsSystem")
    OBJECT_PROPERTY(ClickBehavior)
    OBJECT_PROPERTY(BehaviorSet)
END_OBJECT_CLASS()

namespace
{
constexpr int AddToSelectionModifier = 1;
constexpr int ToggleSelectionModifier = 2;
}

void USceneObjectSelectionInteraction::Initialize(std::function<bool()> CanChangeSelection)
{
    // This must hold a callable function: IsHitByClick calls it without a test, and an empty
    // std::function throws.
    CanChangeSelectionCallback = std::move(CanChangeSelection);
    ClickBehavior = NewObject<USingleClickInputBehavior>(GetTransientPackage());
    ClickBehavior->Modifiers.RegisterModifier(AddToSelectionModifier, FInputDeviceState::IsShiftKeyDown);
    ClickBehavior->Modifiers.RegisterModifier(ToggleSelectionModifier, FInputDeviceState::IsCtrlKeyDown);
    ClickBehavior->Initialize(this);
    BehaviorSet = NewObject<UInputBehaviorSet>(GetTransientPackage());
    BehaviorSet->Add(ClickBehavior, this, FString());
}

void USceneObjectSelectionInteraction::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == AddToSelectionModifier)
    {
        bAddToSelectionEnabled = bIsOn;
    }
    else if (ModifierID == ToggleSelectionModifier)
    {
        bToggleSelectionEnabled = bIsOn;
    }
}

FInputRayHit USceneObjectSelectionInteraction::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    FInputRayHit RayHit;
    if (!CanChangeSelectionCallback())
    {
        return RayHit;
    }
    // A click into empty space is reported as a hit too, with this object as the hit object, so
    // that OnClicked receives it and can clear the selection.
    RayHit.bHit = true;
    RayHit.SetHitObject(this);
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    FZVHitResult Hit;
    if (UZVSceneObject* Object = Scene ? Scene->FindNearestHitObject(ClickPos.WorldRay, Hit) : nullptr)
    {
        RayHit.HitDepth = Hit.HitDistance;
        RayHit.HitNormal = Hit.HitNormal;
        RayHit.bHasHitNormal = true;
        RayHit.HitIdentifier = Hit.HitElementID;
        RayHit.SetHitObject(Object);
    }
    return RayHit;
}

void USceneObjectSelectionInteraction::OnClicked(const FInputDeviceRay& ClickPos)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return;
    }
    FZVHitResult Hit;
    UZVSceneObject* Object = Scene->FindNearestHitObject(ClickPos.WorldRay, Hit);
    if (!Object)
    {
        Scene->ClearSelection();
    }
    else if (bAddToSelectionEnabled)
    {
        // Shift is tested before Ctrl, so with both keys held the object is added, not toggled.
        // The last argument sets this call apart from the plain click below, which passes true.
        Scene->SetSelected(Object, false, false);
    }
    else if (bToggleSelectionEnabled)
    {
        // The scene's toggle records one undoable selection change and raises the selection event.
        Scene->ToggleSelected(Object);
    }
    else
    {
        Scene->SetSelected(Object, false, true);
    }
}
