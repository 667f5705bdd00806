#pragma once

// The "Live Stamp" tool: presses a full-colour stamp of the user's stamp library onto the
// base-colour texture of one mesh object. A click, or a press and drag, places the stamp centre on
// the surface; the patch of the mesh around it is cut out, lifted a little above the surface and
// shown with the stamp image inside the stamp square, following the radius and rotation as they
// change. "Apply Stamp"
// composites the stamp into the texels under the patch as one undo step; the stamp stays placed,
// so it can be applied again.

#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "BehaviorTargetInterfaces.h"
#include "Tools/Stamps/QKStampLibrary.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "UObject/SoftObjectPtr.h"

#include <memory>

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPreviewMesh;
class UTexture2D;

class UQKLiveStampToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKLiveStampToolSettings, UInteractiveToolPropertySet)

    /** Index into the tool's stamp library; -1 = no stamp. */
    int32 ActiveStampIndex = -1;
    /** Radius of the stamp patch on the mesh, in world units; used as at least 1. */
    float StampRadius = 50.0f;
    /** Rotation of the stamp about the surface normal, in degrees. */
    float StampRotation = 0.0f;
    bool bShowCenter = true;
};

class UQKLiveStampTool : public UQKRuntimeBaseTextureEditTool, public IClickBehaviorTarget, public IClickDragBehaviorTarget
{
    OBJECT_BODY(UQKLiveStampTool, UQKRuntimeBaseTextureEditTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    /** All four settings back to their class defaults. */
    void ResetSettingsToDefaults() override;
    void ReleasePaintSurface() override;
    void BuildPaintSurface() override;
    void ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert) override;
    void ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert) override;

    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override { UpdateHitFromRay(ClickPos.WorldRay); }
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override { return IsHitByClick(PressPos); }
    void OnClickPress(const FInputDeviceRay& PressPos) override { UpdateHitFromRay(PressPos.WorldRay); }
    void OnClickDrag(const FInputDeviceRay& DragPos) override { UpdateHitFromRay(DragPos.WorldRay); }
    void OnClickRelease(const FInputDeviceRay&) override {}
    void OnTerminateDragSequence() override {}

    /** Chooses the active stamp (-1 for an index out of range) and swaps the preview texture. */
    void SetActiveStampIndex(int32 Index);
    /** Moves the stamp centre to the hit of WorldRay on the mesh; false (nothing changed) on a miss. */
    bool UpdateHitFromRay(const FRay& WorldRay);
    /** Rebuilds the stamp patch and its preview at the current centre. */
    void RebuildROIPreview();
    /** Composites the active stamp into the texels under the patch, as one "Apply Stamp" undo step.
        Does nothing without a patch, a stamp, a ready texture or a paint surface. */
    void ApplyStamp();
    /** The stamp at ActiveStampIndex, or null. */
    std::shared_ptr<FQKStamp> GetActiveStamp() const;

    const std::shared_ptr<FQKStampLibrary>& GetStampLibrary() const { return StampLibrary; }
    const std::shared_ptr<FQKStampROI>& GetStampROI() const { return StampROI; }
    const FQKPaintSurface& GetPaintSurface() const { return PaintSurface; }
    bool HasStampLocation() const { return bHasHit; }

    TObjectPtr<UQKLiveStampToolSettings> Settings;
    TObjectPtr<UPreviewMesh> ROIPreviewMesh;
    TObjectPtr<UMaterialInterface> StampPreviewSourceMaterial;
    TObjectPtr<UMaterialInstanceDynamic> StampPreviewMID;
    TObjectPtr<UTexture2D> StampPreviewTexture;

private:
    void UpdateStampPreviewTexture();
    /** The patch radius in the target's local units. */
    double GetLocalStampRadius() const;
    void UploadDirtyTiles();

    std::shared_ptr<FQKStampLibrary> StampLibrary;
    bool bHasHit = false;
    FVector HitPoint = FVector(0, 0, 0);
    int32 HitTriangleID = -1;
    std::shared_ptr<FQKStampROI> StampROI;
    FQKPaintSurface PaintSurface;
};

class UQKLiveStampToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKLiveStampToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    FSoftObjectPath SourceMaterialPath = FSoftObjectPath("/Game/QelmContent/M_PixelPaint_BaseColor.M_PixelPaint_BaseColor");
    FSoftObjectPath StampPreviewMaterialPath = FSoftObjectPath("/Game/QelmContent/M_Stamp_BaseColor.M_Stamp_BaseColor");
    int32 InitialTextureSize = 2048;
};
