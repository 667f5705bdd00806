#pragma once

// UUnitCellRotationGizmo: three clickable circles around one grid cell, one per axis of the cell's
// frame, each on the cell face the camera sees; a click on a circle reports its axis. It never drags.

#include "BaseGizmos/GizmoViewProjection.h"
#include "BehaviorTargetInterfaces.h"
#include "Delegates/Delegate.h"
#include "InteractiveGizmo.h"
#include "Math/Frame3.h"

#include <functional>
#include <vector>

class UUnitCellRotationGizmo : public UInteractiveGizmo,
                               public IClickBehaviorTarget,
                               public IClickDragBehaviorTarget,
                               public IHoverBehaviorTarget
{
    OBJECT_BODY(UUnitCellRotationGizmo, UInteractiveGizmo)

    void Setup() override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;

    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override { (void)PressPos; }
    void OnClickDrag(const FInputDeviceRay& DragPos) override { (void)DragPos; }
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override { (void)ReleasePos; }
    void OnTerminateDragSequence() override {}

    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override;

    /** The nearest circle under the ray: its axis id, the distance along the ray and the hit point.
        False when hidden or no circle is hit. Uses the circles of the last Render. */
    bool HitTest(const FRay& WorldRay, int32& OutId, double& OutDistance, FVector& OutPoint) const;

    /** When set, a button press is offered to the gizmo only when this returns true: the owner keeps
        gestures of its own (the editor's Shift+click selection) away from a gizmo over the cell
        they are aimed at. */
    std::function<bool(const FInputDeviceState&)> PressFilter;

    bool bVisible = true;
    /** World frame of the cell, which spans (0, 0, 0) to CellDimensions in it. */
    UE::Geometry::FFrame3d CellFrame;
    FVector CellDimensions = FVector(0, 0, 0);
    /** The cell's orientation as the owner set it; the circles do not depend on it. */
    std::vector<FTransform> CellOrientation;

    UE::Geometry::FFrame3d HandleFrames[3];
    FVector HandleCenters[3] = {FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0)};
    int32 HandleIds[3] = {0, 0, 0};
    int32 HoveredHandle = -1;
    bool bHovering = false;

    TMulticastDelegate<void(int32 AxisIndex)> OnAxisClicked;

    FViewCameraState CameraState;
};

class UUnitCellRotationGizmoBuilder : public UInteractiveGizmoBuilder
{
    OBJECT_BODY(UUnitCellRotationGizmoBuilder, UInteractiveGizmoBuilder)

    UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const override;
};
