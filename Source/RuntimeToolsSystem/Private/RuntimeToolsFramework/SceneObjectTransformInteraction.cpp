/*
 * Keeps a transform gizmo on the selected scene objects. A selection event, or a setter whose
 * value really changes, leads to UpdateGizmoTargets, which drops the current gizmo and proxy and
 * builds new ones. The proxy collects the root components of the selected actors and is the
 * gizmo's target. Initialize subscribes to the selection event, and Shutdown has to undo that.
 */
#include "RuntimeToolsFramework/SceneObjectTransformInteraction.h"

#include "BaseGizmos/TransformGizmoUtil.h"
#include "GameFramework/Actor.h"
#include "InteractiveToolsContext.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USceneObjectTransformInteraction, "RuntimeToolsSystem")
    OBJECT_PROPERTY(TransformProxy)
    OBJECT_PROPERTY(TransformGizmo)
END_OBJECT_CLASS()

void USceneObjectTransformInteraction::Initialize(UInteractiveToolsContext* InToolsContext,
                                                  std::function<bool()> CanChangeSelection)
{
    ToolsContext = InToolsContext;
    CanChangeSelectionCallback = std::move(CanChangeSelection);
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        SelectionChangedHandle =
            Scene->OnSelectionModified.AddUObject(this, &USceneObjectTransformInteraction::HandleSelectionChanged);
    }
}

void USceneObjectTransformInteraction::Shutdown()
{
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        Scene->OnSelectionModified.Remove(SelectionChangedHandle);
    }
    SelectionChangedHandle = FDelegateHandle();
    // An empty list destroys the gizmo and returns before the callback is asked or a new gizmo is
    // built.
    UpdateGizmoTargets({});
}

void USceneObjectTransformInteraction::HandleSelectionChanged(UZVSceneSubsystem* Scene)
{
    UpdateGizmoTargets(Scene->GetSelection());
}

void USceneObjectTransformInteraction::ForceUpdateGizmoState()
{
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        UpdateGizmoTargets(Scene->GetSelection());
    }
}

void USceneObjectTransformInteraction::SetSelectedGizmoEnabled(bool bEnabled)
{
    // Setting the value it already has leaves the current gizmo in place instead of destroying and
    // rebuilding it.
    if (bSelectedGizmoEnabled != bEnabled)
    {
        bSelectedGizmoEnabled = bEnabled;
        ForceUpdateGizmoState();
    }
}

void USceneObjectTransformInteraction::SetEnableScaling(bool bEnable)
{
    if (bEnableScaling != bEnable)
    {
        bEnableScaling = bEnable;
        ForceUpdateGizmoState();
    }
}

void USceneObjectTransformInteraction::SetEnableNonUniformScaling(bool bEnable)
{
    if (bEnableNonUniformScaling != bEnable)
    {
        bEnableNonUniformScaling = bEnable;
        ForceUpdateGizmoState();
    }
}

// Scaling along separate axes is offered for a single object. With both scaling flags on, one
// selected object gets the full gizmo and two get uniform scaling.
ETransformGizmoSubElements USceneObjectTransformInteraction::GetGizmoElements(int32 NumSelected) const
{
    if (!bEnableScaling)
    {
        return ETransformGizmoSubElements::StandardTranslateRotate;
    }
    if (bEnableNonUniformScaling && NumSelected == 1)
    {
        return ETransformGizmoSubElements::FullTranslateRotateScale;
    }
    return ETransformGizmoSubElements::TranslateRotateUniformScale;
}

void USceneObjectTransformInteraction::UpdateGizmoTargets(const std::vector<UZVSceneObject*>& Objects)
{
    UInteractiveGizmoManager* GizmoManager = ToolsContext ? ToolsContext->GizmoManager.Get() : nullptr;
    if (TransformGizmo && GizmoManager)
    {
        // The gizmo is found by its owner, so the creation call below has to pass this object as
        // owner too.
        GizmoManager->DestroyAllGizmosByOwner(this);
    }
    TransformGizmo = nullptr;
    TransformProxy = nullptr;

    // These tests come after the old gizmo is gone, so a refusal here also removes it from view.
    if (!bSelectedGizmoEnabled || Objects.empty() || !CanChangeSelectionCallback() || !GizmoManager)
    {
        return;
    }
    TransformProxy = NewObject<UTransformProxy>(this);
    for (UZVSceneObject* Object : Objects)
    {
        // Objects without an actor or root component add nothing to the proxy, but they still
        // count in the number given to GetGizmoElements.
        AActor* Actor = Object ? Object->GetActor() : nullptr;
        if (Actor && Actor->GetRootComponent())
        {
            TransformProxy->AddComponent(Actor->GetRootComponent(), true);
        }
    }
    TransformGizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(
        GizmoManager, GetGizmoElements(static_cast<int32>(Objects.size())), this, FString());
    if (TransformGizmo)
    {
        TransformGizmo->SetActiveTarget(TransformProxy, nullptr);
    }
}
