/*
 * Draws a transform gizmo, finds the handle under the pointer and routes hover and drag input to
 * it. Setup registers a drag and a hover behavior that both target this object and both end up in
 * HitTestHandles, which builds its shapes through the same helpers as Render, so picking follows
 * the drawing. HoveredHandle and DragHandle keep the result between calls and choose the
 * highlight. A drag runs from OnClickPress through OnClickDrag to EndDrag and writes to the active
 * target; without a target nothing is drawn or picked.
 */
#include "BaseGizmos/CombinedTransformGizmo.h"

#include "BaseGizmos/GizmoViewContext.h"
#include "ContextObjectStore.h"
#include "InteractiveGizmoManager.h"
#include "TransformGizmoHandles.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

#define LOCTEXT_NAMESPACE "UCombinedTransformGizmo"

BEGIN_OBJECT_CLASS(UCombinedTransformGizmo, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ActiveTarget)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UCombinedTransformGizmoBuilder, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using namespace TransformGizmoHandles;


void UCombinedTransformGizmo::Setup()
{
    UClickDragInputBehavior* DragBehavior = NewObject<UClickDragInputBehavior>(this);
    DragBehavior->Initialize(this);
    DragBehavior->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(DragBehavior);

    UMouseHoverBehavior* HoverBehavior = NewObject<UMouseHoverBehavior>(this);
    HoverBehavior->Initialize(this);
    HoverBehavior->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(HoverBehavior);
}

void UCombinedTransformGizmo::Shutdown()
{
    // Closes a drag that is still running, so its undo transaction does not stay open.
    ClearActiveTarget();
}

void UCombinedTransformGizmo::Tick(float DeltaTime)
{
    (void)DeltaTime;
    // Stores the system in use, so that if the context query becomes unavailable
    // GetActiveCoordinateSystem falls back to the last known value.
    CurrentCoordinateSystem = GetActiveCoordinateSystem();
}

void UCombinedTransformGizmo::SetActiveTarget(UTransformProxy* Target, IToolContextTransactionProvider* Provider)
{
    // The old target goes first, because a drag in progress has to be finished against the target
    // and provider it began with.
    ClearActiveTarget();
    ActiveTarget = Target;
    TransactionProvider = Provider;
}

void UCombinedTransformGizmo::ClearActiveTarget()
{
    // Must run before the pointers are cleared: EndDrag reads the target's final transform and may
    // use the provider to record the change and close the transaction.
    EndDrag();
    ActiveTarget = nullptr;
    TransactionProvider = nullptr;
    HoveredHandle = ETransformGizmoHandle::None;
}

void UCombinedTransformGizmo::SetNewGizmoTransform(const FTransform& NewTransform)
{
    if (ActiveTarget)
    {
        ActiveTarget->SetTransform(NewTransform);
    }
}

FTransform UCombinedTransformGizmo::GetGizmoTransform() const
{
    // Without a target the identity is returned, so callers need no null check but cannot tell it
    // from a target at the origin.
    return ActiveTarget ? ActiveTarget->GetTransform() : FTransform::Identity;
}

void UCombinedTransformGizmo::SetVisibility(bool bVisible)
{
    bGizmoVisible = bVisible;
    // A hidden gizmo keeps no hover, otherwise a stale highlight could show when it becomes
    // visible again.
    if (!bVisible)
    {
        HoveredHandle = ETransformGizmoHandle::None;
    }
}

void UCombinedTransformGizmo::SetIsNonUniformScaleAllowedFunction(std::function<bool()> IsNonUniformScaleAllowed)
{
    IsNonUniformScaleAllowedFunc = std::move(IsNonUniformScaleAllowed);
}

void UCombinedTransformGizmo::SetWorldAlignmentFunctions(std::function<bool()> ShouldAlign,
                                                         std::function<bool(const FRay&, FVector&)> AlignmentRayCaster)
{
    ShouldAlignTranslationFunc = std::move(ShouldAlign);
    AlignmentRayCasterFunc = std::move(AlignmentRayCaster);
}

EToolContextCoordinateSystem UCombinedTransformGizmo::GetActiveCoordinateSystem() const
{
    // The context's setting wins when it is enabled and can be queried; otherwise the stored
    // member is used.
    if (bUseContextCoordinateSystem)
    {
        const UInteractiveGizmoManager* Manager = GetGizmoManager();
        if (Manager && Manager->GetContextQueriesAPI())
        {
            return Manager->GetContextQueriesAPI()->GetCurrentCoordinateSystem();
        }
    }
    return CurrentCoordinateSystem;
}

bool UCombinedTransformGizmo::IsHandleEnabled(ETransformGizmoHandle Handle) const
{
    // Guards the shift below as well as the meaning: None is not a handle, and values from Count
    // upwards are out of range.
    if (Handle == ETransformGizmoHandle::None || Handle >= ETransformGizmoHandle::Count)
    {
        return false;
    }
    // Each handle owns the bit at its enum value, so handle 3 is tested with mask 8. Handle values
    // must stay below 32 for the shift to be defined.
    const uint32 Bit = 1u << static_cast<uint32>(Handle);
    if ((static_cast<uint32>(SubElements) & Bit) == 0)
    {
        return false;
    }
    const EFamily Family = FamilyOf(Handle);
    const bool bNonUniform = Family == EFamily::ScaleAxis || Family == EFamily::ScalePlane;
    // Only the single-axis and plane scale handles depend on the callback, and an unset callback
    // allows them. It is asked again on each call, so the handles can appear or vanish between
    // frames.
    return !bNonUniform || !IsNonUniformScaleAllowedFunc || IsNonUniformScaleAllowedFunc();
}

// Picks the camera in order of preference: a valid shared view context, which also supplies the
// view width in pixels, then the camera of the last Render, then the context queries. If none of
// these is available, a default camera state is used.
FGizmoViewProjection UCombinedTransformGizmo::GetViewProjection() const
{
    const UInteractiveGizmoManager* Manager = GetGizmoManager();
    if (const UContextObjectStore* Store = Manager ? Manager->GetContextObjectStore() : nullptr)
    {
        const UGizmoViewContext* ViewContext = Store->FindContext<UGizmoViewContext>();
        if (ViewContext && ViewContext->bIsValid)
        {
            return FGizmoViewProjection(ViewContext->CameraState, ViewContext->ViewRect.Width());
        }
    }
    if (LastRenderCamera)
    {
        return FGizmoViewProjection(*LastRenderCamera);
    }
    FViewCameraState Camera;
    if (Manager && Manager->GetContextQueriesAPI())
    {
        Manager->GetContextQueriesAPI()->GetCurrentViewState(Camera);
    }
    return FGizmoViewProjection(Camera);
}

// Returns the enabled handle whose shape lies nearest the pointer within the hit tolerance.
// OutHitDepth is written only when a handle is found, so callers initialise it themselves.
ETransformGizmoHandle UCombinedTransformGizmo::HitTestHandles(const FRay& WorldRay, double& OutHitDepth) const
{
    if (!bGizmoVisible || !ActiveTarget)
    {
        return ETransformGizmoHandle::None;
    }
    const FGizmoViewProjection View = GetViewProjection();
    FGizmoFrame Frame;
    if (!BuildFrame(GetGizmoTransform(), GetActiveCoordinateSystem() == EToolContextCoordinateSystem::Local, View,
                    Frame))
    {
        return ETransformGizmoHandle::None;
    }
    const FVector2D Pointer = View.ProjectRay(WorldRay);
    // Seeding the best distance with the tolerance lets one comparison act both as the cut-off and
    // as the search for the nearest handle.
    double BestDistance = View.GetHitTolerance();
    ETransformGizmoHandle Best = ETransformGizmoHandle::None;
    FHandleShape Shape;
    // Starts at 1 to skip None.
    for (int32 Index = 1; Index < static_cast<int32>(ETransformGizmoHandle::Count); ++Index)
    {
        const ETransformGizmoHandle Handle = static_cast<ETransformGizmoHandle>(Index);
        if (!IsHandleEnabled(Handle))
        {
            continue;
        }
        BuildShape(Handle, Frame, Shape);
        double Distance = 0.0;
        double Depth = 0.0;
        // Equality is accepted only while nothing is chosen, so a shape exactly at the tolerance
        // still counts and later ties go to the lower handle value. With a tolerance of 0.02 and
        // distances 0.02, 0.01 and 0.01, the second handle wins.
        if (MeasureShape(Shape, View, Pointer, WorldRay, Distance, Depth) &&
            (Distance < BestDistance || (Best == ETransformGizmoHandle::None && Distance == BestDistance)))
        {
            BestDistance = Distance;
            Best = Handle;
            // Clamped so that a negative measured depth is never reported to the input system.
            OutHitDepth = std::max(Depth, 0.0);
        }
    }
    return Best;
}

void UCombinedTransformGizmo::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
    {
        return;
    }
    const FViewCameraState Camera = RenderAPI->GetCameraState();
    // Saved before the early return below, so hit tests get a current camera even from a frame
    // that draws no gizmo.
    LastRenderCamera = Camera;
    FPrimitiveDrawInterface* PDI = RenderAPI->GetPrimitiveDrawInterface();
    FGizmoFrame Frame;
    if (!bGizmoVisible || !ActiveTarget || !PDI ||
        !BuildFrame(GetGizmoTransform(), GetActiveCoordinateSystem() == EToolContextCoordinateSystem::Local,
                    FGizmoViewProjection(Camera), Frame))
    {
        return;
    }
    FHandleShape Shape;
    for (int32 Index = 1; Index < static_cast<int32>(ETransformGizmoHandle::Count); ++Index)
    {
        const ETransformGizmoHandle Handle = static_cast<ETransformGizmoHandle>(Index);
        if (!IsHandleEnabled(Handle))
        {
            continue;
        }
        // The dragged handle stays lit even when the pointer slides off it, since hover and drag
        // are tracked separately.
        const bool bHighlight = Handle == HoveredHandle || Handle == DragHandle;
        const FLinearColor Color = bHighlight ? FLinearColor::Yellow : ColorOf(Handle);
        BuildShape(Handle, Frame, Shape);
        if (Shape.Kind == EShapeKind::Point)
        {
            PDI->DrawPoint(Shape.Points[0], Color, bHighlight ? 12.0f : 8.0f, SDPG_Foreground);
            continue;
        }
        const float Thickness = bHighlight ? 4.0f : 2.0f;
        // A segment is open and has one edge fewer than points; other outlines are closed. Four
        // points give three edges as a segment and four as a loop, where the modulo joins point 3
        // back to point 0.
        const int32 NumEdges = Shape.Kind == EShapeKind::Segment ? Shape.NumPoints - 1 : Shape.NumPoints;
        for (int32 Edge = 0; Edge < NumEdges; ++Edge)
        {
            PDI->DrawLine(Shape.Points[Edge], Shape.Points[(Edge + 1) % Shape.NumPoints], Color, SDPG_Foreground,
                          Thickness, 0.0f, true);
        }
    }
}

FInputRayHit UCombinedTransformGizmo::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    double Depth = 0.0;
    return HitTestHandles(PressPos.WorldRay, Depth) != ETransformGizmoHandle::None ? FInputRayHit(Depth)
                                                                                   : FInputRayHit();
}

// Repeats the hit test because CanBeginClickDragSequence reports only a depth, not which handle it
// found. If this ray misses, DragHandle stays None and the later drag and release calls do
// nothing.
void UCombinedTransformGizmo::OnClickPress(const FInputDeviceRay& PressPos)
{
    double Depth = 0.0;
    const ETransformGizmoHandle Handle = HitTestHandles(PressPos.WorldRay, Depth);
    if (Handle != ETransformGizmoHandle::None)
    {
        BeginDrag(Handle, PressPos.WorldRay);
    }
}

void UCombinedTransformGizmo::OnClickDrag(const FInputDeviceRay& DragPos)
{
    if (DragHandle == ETransformGizmoHandle::None || !ActiveTarget)
    {
        return;
    }
    // An empty result means the ray gives no usable position, and the target then keeps its last
    // transform.
    if (const std::optional<FTransform> NewTransform = ComputeDragTransform(DragPos.WorldRay))
    {
        ActiveTarget->SetTransform(*NewTransform);
    }
}

void UCombinedTransformGizmo::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    // Applies the release position first, so the final pointer movement is part of the recorded
    // change.
    OnClickDrag(ReleasePos);
    EndDrag();
}

// Ending early keeps the transform reached so far and records it like a normal release; nothing is
// rolled back.
void UCombinedTransformGizmo::OnTerminateDragSequence()
{
    EndDrag();
}

FInputRayHit UCombinedTransformGizmo::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    // Hover and press share one test, so a handle that lights up is also one that can be grabbed.
    return CanBeginClickDragSequence(PressPos);
}

void UCombinedTransformGizmo::OnBeginHover(const FInputDeviceRay& DevicePos)
{
    OnUpdateHover(DevicePos);
}

bool UCombinedTransformGizmo::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    double Depth = 0.0;
    HoveredHandle = HitTestHandles(DevicePos.WorldRay, Depth);
    // Returning false once no handle is hit tells the hover behavior to end its capture.
    return HoveredHandle != ETransformGizmoHandle::None;
}

void UCombinedTransformGizmo::OnEndHover()
{
    HoveredHandle = ETransformGizmoHandle::None;
}

UInteractiveGizmo* UCombinedTransformGizmoBuilder::BuildGizmo(const FToolBuilderState& SceneState) const
{
    UCombinedTransformGizmo* Gizmo = NewObject<UCombinedTransformGizmo>(SceneState.GizmoManager);
    Gizmo->SetSubElements(SubElements);
    return Gizmo;
}

#undef LOCTEXT_NAMESPACE
