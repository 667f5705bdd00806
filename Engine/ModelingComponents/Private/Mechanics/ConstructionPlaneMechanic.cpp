// The construction plane: a transform proxy that follows the gizmo, and the guard that keeps the
// owner's own placements from looking like user moves.

#include "Mechanics/ConstructionPlaneMechanic.h"

#include "BaseGizmos/TransformGizmoUtil.h"
#include "BaseGizmos/TransformProxy.h"
#include "Engine/World.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveTool.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UConstructionPlaneMechanic, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PlaneTransformGizmo)
    OBJECT_PROPERTY(PlaneTransformProxy)
END_OBJECT_CLASS()

void UConstructionPlaneMechanic::Initialize(UWorld* TargetWorld, const UE::Geometry::FFrame3d& InitialPlane)
{
    World = TargetWorld;
    // Stored before the early return below, so the plane is valid even when there is no tool
    // manager and therefore no gizmo.
    Plane = InitialPlane;
    UInteractiveTool* Tool = GetParentTool();
    UInteractiveToolManager* ToolManager = Tool ? Tool->GetToolManager() : nullptr;
    if (!ToolManager)
    {
        return;
    }
    PlaneTransformProxy = NewObject<UTransformProxy>(this);
    // The proxy is placed before the listener is added, so the initial placement is not reported
    // as a plane change.
    PlaneTransformProxy->SetTransform(Plane.ToFTransform());
    PlaneTransformProxy->OnTransformChanged.AddLambda(
        [this](UTransformProxy*, FTransform Transform) { OnProxyTransformChanged(Transform); });
    PlaneTransformGizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(
        ToolManager, ETransformGizmoSubElements::StandardTranslateRotate | ETransformGizmoSubElements::ScaleUniform, this);
    if (PlaneTransformGizmo)
    {
        // The plane is the tool's own state: moving it records no undo steps that outlive the tool.
        PlaneTransformGizmo->bRecordUndoTransactions = false;
        PlaneTransformGizmo->SetActiveTarget(PlaneTransformProxy.Get());
    }
}

void UConstructionPlaneMechanic::Shutdown()
{
    UInteractiveTool* Tool = GetParentTool();
    UInteractiveToolManager* ToolManager = Tool ? Tool->GetToolManager() : nullptr;
    // The gizmo is destroyed through its manager while the reference is still held; if no manager
    // can be reached, only the references are dropped.
    if (PlaneTransformGizmo && ToolManager && ToolManager->GetPairedGizmoManager())
    {
        ToolManager->GetPairedGizmoManager()->DestroyGizmo(PlaneTransformGizmo.Get());
    }
    PlaneTransformGizmo = nullptr;
    PlaneTransformProxy = nullptr;
    UInteractionMechanic::Shutdown();
}

void UConstructionPlaneMechanic::SetPlaneWithoutBroadcast(const UE::Geometry::FFrame3d& NewPlane)
{
    Plane = NewPlane;
    // While this is set, OnProxyTransformChanged returns early, so the transform change caused
    // below neither rewrites Plane nor reaches OnPlaneChanged. It must stay set until the gizmo or
    // proxy has been moved.
    bSettingPlane = true;
    if (PlaneTransformGizmo)
    {
        // With a gizmo present the move goes through it, so that the handles follow the plane; the
        // proxy is set directly only when no gizmo exists.
        PlaneTransformGizmo->SetNewGizmoTransform(Plane.ToFTransform());
    }
    else if (PlaneTransformProxy)
    {
        PlaneTransformProxy->SetTransform(Plane.ToFTransform());
    }
    bSettingPlane = false;
}

void UConstructionPlaneMechanic::OnProxyTransformChanged(const FTransform& Transform)
{
    // An unset CanUpdatePlaneFunc permits every move. If it is set and returns false, Plane keeps
    // its value and nothing is broadcast.
    if (bSettingPlane || (CanUpdatePlaneFunc && !CanUpdatePlaneFunc()))
    {
        return;
    }
    // A frame holds an origin and a rotation, so any scale in the transform is dropped. Plane is
    // updated before the broadcast so that listeners already read the new value.
    Plane = UE::Geometry::FFrame3d(Transform);
    OnPlaneChanged.Broadcast();
}
