// Gizmo alignment to the scene: the gizmo asks, at each drag step, whether to align and where the
// drag ray meets the world; both answers come from here.

#include "Mechanics/DragAlignmentMechanic.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "InputRouter.h"
#include "InteractiveTool.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UDragAlignmentMechanic, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UDragAlignmentMechanic::Setup(UInteractiveTool* ParentTool)
{
    // The base class runs first here and last in Shutdown, so the base setup is in place for as
    // long as AlignedGizmos is in use.
    UInteractionMechanic::Setup(ParentTool);
    AlignedGizmos.clear();
}

// Passing null functions replaces the lambdas installed by AddToGizmo, so surviving gizmos stop
// asking this mechanic. The list holds weak pointers, and a gizmo destroyed earlier is skipped.
void UDragAlignmentMechanic::Shutdown()
{
    for (const TWeakObjectPtr<UCombinedTransformGizmo>& Gizmo : AlignedGizmos)
    {
        if (Gizmo.IsValid())
            Gizmo->SetWorldAlignmentFunctions(nullptr, nullptr);
    }
    AlignedGizmos.clear();
    UInteractionMechanic::Shutdown();
}

void UDragAlignmentMechanic::AddToGizmo(UCombinedTransformGizmo* Gizmo,
                                        std::function<ToolSceneQueriesUtil::FVisibleObjectQueryIgnore()> IgnoredObjects)
{
    if (!Gizmo)
        return;
    // The gizmo keeps both lambdas and may outlive this mechanic, so they capture a weak pointer
    // rather than this. Once the mechanic is gone both answer false, which means no alignment and
    // no hit.
    TWeakObjectPtr<UDragAlignmentMechanic> WeakThis(this);
    Gizmo->SetWorldAlignmentFunctions(
        [WeakThis] { return WeakThis.IsValid() && WeakThis->IsAlignmentModifierDown(); },
        [WeakThis, IgnoredObjects](const FRay& Ray, FVector& OutPoint) {
            // IgnoredObjects runs again for each ray, so the ignore list follows the scene during
            // a drag. Calling an empty std::function would throw, hence the test and the default
            // ignore set.
            return WeakThis.IsValid() &&
                   WeakThis->CastAlignmentRay(Ray, OutPoint,
                                              IgnoredObjects ? IgnoredObjects() : ToolSceneQueriesUtil::FVisibleObjectQueryIgnore());
        });
    AlignedGizmos.emplace_back(Gizmo);
}

// A missing tool, manager or router counts as the key being up.
bool UDragAlignmentMechanic::IsAlignmentModifierDown() const
{
    const UInteractiveTool* Tool = GetParentTool();
    const UInteractiveToolManager* Manager = Tool ? Tool->GetToolManager() : nullptr;
    const UInputRouter* Router = Manager ? Manager->GetInputRouter() : nullptr;
    return Router && Router->GetLastInputState().bCtrlKeyDown;
}

// OutPoint is assigned only on a hit, so a caller must check the return value before reading it.
bool UDragAlignmentMechanic::CastAlignmentRay(const FRay& Ray, FVector& OutPoint,
                                              const ToolSceneQueriesUtil::FVisibleObjectQueryIgnore& Ignore) const
{
    const UInteractiveTool* Tool = GetParentTool();
    const UInteractiveToolManager* Manager = Tool ? Tool->GetToolManager() : nullptr;
    const IToolsContextQueriesAPI* Queries = Manager ? Manager->GetContextQueriesAPI() : nullptr;
    FHitResult Hit;
    if (!Queries || !ToolSceneQueriesUtil::FindNearestVisibleObjectHit(Queries->GetCurrentEditingWorld(), Hit, Ray, Ignore))
        return false;
    OutPoint = Hit.ImpactPoint;
    return true;
}
