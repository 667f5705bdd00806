#pragma once

// UCombinedTransformGizmo: translate, rotate and scale handles around a transform proxy, in the
// world frame or the proxy's local frame. Axis arrows translate along an axis, the small squares
// between two axes translate in their plane, the rings rotate about an axis, the points beyond the
// arrows scale along an axis, the squares farther out scale in a plane and the centre point scales
// uniformly (scale handles always follow the proxy's own axes). Handles keep a constant size on
// screen and are hit-tested in view space. A drag is one undo transaction with one
// FTransformProxyChange.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseGizmos/TransformProxy.h"
#include "InteractiveGizmo.h"

#include <functional>
#include <optional>

#include "BaseGizmos/GizmoViewProjection.h"

/** Which handles a gizmo has; bit n belongs to ETransformGizmoHandle value n. */
enum class ETransformGizmoSubElements : uint32
{
    None = 0,
    TranslateAxisX = 1u << 1,
    TranslateAxisY = 1u << 2,
    TranslateAxisZ = 1u << 3,
    TranslateAllAxes = TranslateAxisX | TranslateAxisY | TranslateAxisZ,
    TranslatePlaneXY = 1u << 4,
    TranslatePlaneXZ = 1u << 5,
    TranslatePlaneYZ = 1u << 6,
    TranslateAllPlanes = TranslatePlaneXY | TranslatePlaneXZ | TranslatePlaneYZ,
    RotateAxisX = 1u << 7,
    RotateAxisY = 1u << 8,
    RotateAxisZ = 1u << 9,
    RotateAllAxes = RotateAxisX | RotateAxisY | RotateAxisZ,
    ScaleAxisX = 1u << 10,
    ScaleAxisY = 1u << 11,
    ScaleAxisZ = 1u << 12,
    ScaleAllAxes = ScaleAxisX | ScaleAxisY | ScaleAxisZ,
    ScalePlaneXY = 1u << 13,
    ScalePlaneXZ = 1u << 14,
    ScalePlaneYZ = 1u << 15,
    ScaleAllPlanes = ScalePlaneXY | ScalePlaneXZ | ScalePlaneYZ,
    ScaleUniform = 1u << 16,
    StandardTranslateRotate = TranslateAllAxes | TranslateAllPlanes | RotateAllAxes,
    TranslateRotateUniformScale = StandardTranslateRotate | ScaleUniform,
    FullTranslateRotateScale = StandardTranslateRotate | ScaleAllAxes | ScaleAllPlanes | ScaleUniform,
};
constexpr ETransformGizmoSubElements operator|(ETransformGizmoSubElements A, ETransformGizmoSubElements B)
{
    return ETransformGizmoSubElements(uint32(A) | uint32(B));
}
constexpr ETransformGizmoSubElements operator&(ETransformGizmoSubElements A, ETransformGizmoSubElements B)
{
    return ETransformGizmoSubElements(uint32(A) & uint32(B));
}

enum class ETransformGizmoHandle : uint8
{
    None = 0,
    TranslateX = 1,
    TranslateY,
    TranslateZ,
    TranslateXY,
    TranslateXZ,
    TranslateYZ,
    RotateX,
    RotateY,
    RotateZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    ScaleXY,
    ScaleXZ,
    ScaleYZ,
    ScaleUniform,
    Count
};

class UCombinedTransformGizmo : public UInteractiveGizmo, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UCombinedTransformGizmo, UInteractiveGizmo)

    void Setup() override;
    void Shutdown() override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void Tick(float DeltaTime) override;

    void SetSubElements(ETransformGizmoSubElements Elements) { SubElements = Elements; }
    ETransformGizmoSubElements GetSubElements() const { return SubElements; }

    /** False for a gizmo whose moves are its tool's own business: its drags then record no undo steps. */
    bool bRecordUndoTransactions = true;

    /** The proxy the gizmo moves (held strongly) and where its undo records go (the gizmo manager when
        null; not owned). */
    virtual void SetActiveTarget(UTransformProxy* Target, IToolContextTransactionProvider* TransactionProvider = nullptr);
    virtual void ClearActiveTarget();
    UTransformProxy* GetActiveTarget() const { return ActiveTarget; }
    /** Moves the target to a transform, as a drag would, without an undo record. */
    void SetNewGizmoTransform(const FTransform& NewTransform);
    /** The target's transform (identity without one). */
    FTransform GetGizmoTransform() const;

    void SetVisibility(bool bVisible);
    bool IsVisible() const { return bGizmoVisible; }

    /** When it answers false, the axis and plane scale handles are hidden; uniform scale stays. */
    void SetIsNonUniformScaleAllowedFunction(std::function<bool()> IsNonUniformScaleAllowed);
    /** While ShouldAlign answers true, a translation drag snaps to the point the ray caster finds for the
        drag ray (kept on the dragged axis or plane). */
    void SetWorldAlignmentFunctions(std::function<bool()> ShouldAlign,
                                    std::function<bool(const FRay&, FVector&)> AlignmentRayCaster);

    /** The handle under the ray and its depth along the ray; None when no handle is within the tolerance. */
    ETransformGizmoHandle HitTestHandles(const FRay& WorldRay, double& OutHitDepth) const;
    ETransformGizmoHandle GetHoveredHandle() const { return HoveredHandle; }
    ETransformGizmoHandle GetDragHandle() const { return DragHandle; }
    bool IsHandleEnabled(ETransformGizmoHandle Handle) const;
    /** The frame the handles use now: Local follows the target's rotation. */
    EToolContextCoordinateSystem GetActiveCoordinateSystem() const;

    /** Take the frame from the tools context's coordinate system (else from CurrentCoordinateSystem). */
    bool bUseContextCoordinateSystem = true;
    EToolContextCoordinateSystem CurrentCoordinateSystem = EToolContextCoordinateSystem::World;

    // IClickDragBehaviorTarget
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;
    // IHoverBehaviorTarget
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override;

private:
    struct FDragState
    {
        FTransform StartTransform;
        FVector Origin;
        FVector Axis;
        FVector PlaneNormal;
        FVector SecondAxis;
        FVector StartPoint;
        double StartParam = 0.0;
        double GizmoLength = 1.0;
        int32 AxisIndex = 0;
        int32 SecondAxisIndex = 1;
        bool bValid = false;
    };

    /** The camera to hit-test with: the context's gizmo view, else the last drawn frame's, else the query
        interface's. */
    FGizmoViewProjection GetViewProjection() const;
    void BeginDrag(ETransformGizmoHandle Handle, const FRay& Ray);
    std::optional<FTransform> ComputeDragTransform(const FRay& Ray) const;
    void EndDrag();
    IToolContextTransactionProvider* GetTransactionProvider() const;

    ETransformGizmoSubElements SubElements = ETransformGizmoSubElements::FullTranslateRotateScale;
    TObjectPtr<UTransformProxy> ActiveTarget;
    IToolContextTransactionProvider* TransactionProvider = nullptr;
    bool bGizmoVisible = true;
    std::function<bool()> IsNonUniformScaleAllowedFunc;
    std::function<bool()> ShouldAlignTranslationFunc;
    std::function<bool(const FRay&, FVector&)> AlignmentRayCasterFunc;
    std::optional<FViewCameraState> LastRenderCamera;

    ETransformGizmoHandle HoveredHandle = ETransformGizmoHandle::None;
    ETransformGizmoHandle DragHandle = ETransformGizmoHandle::None;
    FDragState Drag;
};

/** Builds combined transform gizmos with the configured handles (outer: the gizmo manager). */
class UCombinedTransformGizmoBuilder : public UInteractiveGizmoBuilder
{
    OBJECT_BODY(UCombinedTransformGizmoBuilder, UInteractiveGizmoBuilder)

    UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const override;

    ETransformGizmoSubElements SubElements = ETransformGizmoSubElements::FullTranslateRotateScale;
};
