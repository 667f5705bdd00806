#pragma once

// The "Section" tool: cuts the one selected mesh object with a plane that the user moves with a
// gizmo, shows the part behind the plane with the openings capped, and measures every cap: the
// diameter of its smallest enclosing circle, its area and perimeter, and for every hole the largest
// circle that fits in it and its area. Pressing or dragging on a cap labels the largest inscribed
// candidate circle under the cursor. The scene is never changed; the object is only hidden.

#include "BehaviorTargetInterfaces.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "Math/Frame3.h"
#include "Tools/Section/QKSectionCurves.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UCombinedTransformGizmo;
class UDynamicMeshSO;
class UPreviewMesh;
class UTransformProxy;
class UWorld;

class UQKSectionToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKSectionToolSettings, UInteractiveToolPropertySet)

    int32 NumDecimals = 1;
    bool bShowHoles = true;
    bool bShowGizmo = true;
};

class UQKSectionTool : public UInteractiveTool, public IClickBehaviorTarget, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UQKSectionTool, UInteractiveTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    bool HasCancel() const override { return false; }
    bool HasAccept() const override { return false; }
    bool CanAccept() const override { return false; }

    virtual void ResetSettingsToDefaults();

    /** Recomputes the section and the preview from CutPlane. */
    void UpdateSection();
    /** Moves the plane (as the gizmo does); the section follows at the next tick. */
    void SetCutPlane(const UE::Geometry::FFrame3d& Plane);
    const UE::Geometry::FFrame3d& GetCutPlane() const { return CutPlane; }
    const std::shared_ptr<QK::FQKSectionResult>& GetSectionResult() const { return SectionResult; }
    int32 GetSelectedCurveIndex() const { return SelectedCurveIndex; }
    int32 GetSelectedCircleIndex() const { return SelectedCircleIndex; }
    /** Picks the largest candidate circle under Ray on a cap; nothing changes off the caps. */
    void PickInscribedCircle(const FInputDeviceRay& Ray);

    // Input targets: only presses on a cap are taken; the rest stays with the gizmo and the camera.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClicked(const FInputDeviceRay&) override {}
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override { PickInscribedCircle(PressPos); }
    void OnClickDrag(const FInputDeviceRay& DragPos) override { PickInscribedCircle(DragPos); }
    void OnClickRelease(const FInputDeviceRay&) override {}
    void OnTerminateDragSequence() override {}
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnBeginHover(const FInputDeviceRay&) override {}
    bool OnUpdateHover(const FInputDeviceRay&) override { return false; }
    void OnEndHover() override {}

    TWeakObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKSectionToolSettings> Settings;
    TObjectPtr<UCombinedTransformGizmo> PlaneGizmo;
    TObjectPtr<UTransformProxy> PlaneProxy;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UPreviewMesh> PreviewMesh;

private:
    /** The group of the cap under Ray (curve index + 1), or 0 when the ray meets no cap or the kept
        surface hides it; HitOut receives the point on the cap. */
    int32 CapGroupUnderRay(const FRay& WorldRay, FVector& HitOut) const;

    std::shared_ptr<QK::FQKSectionResult> SectionResult;
    UE::Geometry::FFrame3d CutPlane;
    bool bSectionDirty = false;
    bool bShiftDown = false;
    bool bCtrlDown = false;
    int32 SelectedCurveIndex = -1;
    int32 SelectedCircleIndex = -1;
};

class UQKSectionToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKSectionToolBuilder, UInteractiveToolBuilder)

public:
    /** Exactly one mesh object is selected (or is the only object). */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
