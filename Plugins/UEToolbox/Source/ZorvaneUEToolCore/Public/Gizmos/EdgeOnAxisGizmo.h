#pragma once

// UEdgeOnAxisGizmo: one line segment that the user drags along one axis of a frame, between a lower
// and an upper bound. It reports the edge's offset along the axis at press, during the drag and at
// release, and shows the value beside the pointer while dragging.

#include "BehaviorTargetInterfaces.h"
#include "Delegates/Delegate.h"
#include "InteractiveGizmo.h"
#include "Math/Frame3.h"

#include <functional>

class UEdgeOnAxisGizmo : public UInteractiveGizmo, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UEdgeOnAxisGizmo, UInteractiveGizmo)

    void Setup() override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;

    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;

    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override;

    /** The edge under the ray (as the camera of the last Render sees it); a miss when hidden. */
    FInputRayHit HitTest(const FRay& WorldRay) const;
    /** The edge's world end points at the current value. */
    void GetWorldEdge(FVector& OutStart, FVector& OutEnd) const;
    /** The world direction of the axis the edge moves along. */
    FVector GetWorldAxis() const { return AxisFrame.GetAxis(AxisIndex); }

    /** When set, a button press is offered to the gizmo only when this returns true: the owner keeps
        gestures of its own (the editor's Shift+click selection) away from a gizmo over the cell
        they are aimed at. */
    std::function<bool(const FInputDeviceState&)> PressFilter;

    bool bVisible = true;
    UE::Geometry::FFrame3d AxisFrame;
    /** 0 X, 1 Y, 2 Z of AxisFrame. */
    int32 AxisIndex = 0;
    /** End points in the frame's local X-Y plane. */
    FVector2D EdgeStart = FVector2D(0, 0);
    FVector2D EdgeEnd = FVector2D(0, 0);
    double MinValue = 0.0;
    double MaxValue = 0.0;
    double CurrentValue = 0.0;
    bool bDragging = false;
    bool bHovering = false;

    TMulticastDelegate<void(UEdgeOnAxisGizmo* Gizmo, double Value)> OnBeginDrag;
    TMulticastDelegate<void(UEdgeOnAxisGizmo* Gizmo, double Value)> OnUpdateDrag;
    TMulticastDelegate<void(UEdgeOnAxisGizmo* Gizmo, double Value)> OnEndDrag;

    FViewCameraState CameraState;
};

class UEdgeOnAxisGizmoBuilder : public UInteractiveGizmoBuilder
{
    OBJECT_BODY(UEdgeOnAxisGizmoBuilder, UInteractiveGizmoBuilder)

    UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const override;
};
