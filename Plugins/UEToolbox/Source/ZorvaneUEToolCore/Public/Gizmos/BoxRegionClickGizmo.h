#pragma once

// UBoxRegionClickGizmo: a box whose 26 parts (6 face centres, 12 edge strips, 8 corners) light up
// under the pointer; a click on a part reports the outward normals of the box faces it belongs to
// (one for a face centre, two for an edge, three for a corner). It draws nothing until hovered.
// The owner creates and configures its preview mesh (InitializeDefaultPreviewMesh does the usual).

#include "BehaviorTargetInterfaces.h"
#include "Delegates/Delegate.h"
#include "InteractiveGizmo.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Frame3.h"

#include <functional>
#include <vector>

class UPreviewMesh;
class UWorld;

class UBoxRegionClickGizmo : public UInteractiveGizmo, public IClickBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UBoxRegionClickGizmo, UInteractiveGizmo)

    void Setup() override;
    void Shutdown() override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void Tick(float DeltaTime) override;

    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;

    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override;

    /** Stores the frame and box; rebuilds the preview mesh only when the box changed, and always moves
        the preview mesh to the frame. */
    virtual void SetBox(const UE::Geometry::FFrame3d& Frame, const UE::Geometry::FAxisAlignedBox3d& InBox);

    /** The owner's usual preview set-up: a hidden preview mesh in World with ray-cast support, no
        shadows, the yellow selection material, and only the hovered part in the drawn buffers. */
    void InitializeDefaultPreviewMesh(UWorld* World);

    /** The part under the ray (-1 when the box is hit away from the mesh), the world hit point and its
        distance along the ray; false when hidden or the box is missed. */
    bool HitTest(const FRay& WorldRay, int32& OutPart, FVector& OutPoint, double& OutDistance) const;

    /** When set, a button press is offered to the gizmo only when this returns true: the owner keeps
        gestures of its own (the editor's Shift+click selection) away from a gizmo that covers the
        cell they are aimed at. */
    std::function<bool(const FInputDeviceState&)> PressFilter;

    bool bHighlightBoxOnHover = true;
    bool bVisible = true;
    UE::Geometry::FFrame3d BoxFrame;
    UE::Geometry::FAxisAlignedBox3d Box;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    UE::Geometry::FAxisAlignedBox3d BuiltBox;
    int32 HoveredPart = -1;
    bool bHovering = false;

    /** (gizmo, number of faces, their outward box-local normals in X, Y, Z order) */
    TMulticastDelegate<void(UBoxRegionClickGizmo* Gizmo, int32 NumFaces, const std::vector<FVector>& FaceNormals)>
        OnRegionClicked;

    FViewCameraState CameraState;

protected:
    void RebuildPreviewMesh();
};

class UBoxRegionClickGizmoBuilder : public UInteractiveGizmoBuilder
{
    OBJECT_BODY(UBoxRegionClickGizmoBuilder, UInteractiveGizmoBuilder)

    UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const override;
};
