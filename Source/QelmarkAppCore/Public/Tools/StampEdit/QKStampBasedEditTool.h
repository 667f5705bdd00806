#pragma once

// The "AI Stamp Edit" tool: repaints a square patch of one object's base-colour texture with the
// local image model. A press and drag on the mesh places the stamp centre and sets the stamp's size
// and rotation; "Capture" resamples the texture under the stamp square into the stamp image; the
// model edits that image with the prompt; the result is blended over the capture around a blend
// centre (Ctrl+click or Ctrl+drag moves it); "Apply Stamp" writes the blend into the texture as one
// undo step. Accepting the tool applies a pending blend first; cancelling writes nothing.
//
// The stamp images live in the tool (see QKStampImages.h for the steps between them); the model
// request runs on the diffusion service's worker and its result comes back on the game thread,
// finding the tool through a weak reference, so an ended tool simply drops it.

#include "BehaviorTargetInterfaces.h"
#include "Image/Image.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "Math/Frame3.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "UObject/SoftObjectPtr.h"

#include <memory>

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPreviewMesh;
class UTexture2D;

class UQKStampBasedEditToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKStampBasedEditToolSettings, UInteractiveToolPropertySet)

    /** Stamp radius as a fraction of the target's largest bounding-box extent. */
    float StampRadius = 0.1f;
    /** Rotation about the surface normal, degrees. */
    float StampRotation = 0.0f;
    FString PromptText = "(image-edit prompt goes here)";
    /** Inside this distance from the blend centre (in half stamp sides) the edited image is kept whole. */
    float BlendInnerRadius = 0.5f;
    /** Width of the smoothstep from the edited image to the capture. */
    float BlendFalloffWidth = 0.4f;
    bool bShowCenter = true;
};

class UQKStampBasedEditTool : public UQKRuntimeBaseTextureEditTool, public IClickBehaviorTarget, public IClickDragBehaviorTarget
{
    OBJECT_BODY(UQKStampBasedEditTool, UQKRuntimeBaseTextureEditTool)

public:
    /** Input modifier 1: Ctrl moves the blend centre instead of placing the stamp. */
    static constexpr int32 CtrlModifierID = 1;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    /** All settings back to their class defaults. */
    void ResetSettingsToDefaults() override;
    void ReleasePaintSurface() override;
    void BuildPaintSurface() override;
    void ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert) override;
    void ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert) override;

    // Click and click-drag targets.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override { return IsHitByClick(PressPos); }
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;

    /** Resamples the texture under the stamp square into CapturedImage and recomposites; nothing
        without a placed region, a paint surface or texels under the square. */
    void Capture(bool bDiscardGenerated);
    /** Sends the capture (or, before one, the preview) to the image model with the prompt. */
    void Generate();
    /** The image model's answer, on the game thread. */
    void OnImageEditFinished(bool bSuccess, const FImage& Result);
    /** Rebuilds PreviewImage from the capture and the edited image, and shows it. */
    void CompositePreview();
    /** Writes PreviewImage into the texture under the stamp as one "Apply Stamp" undo step. */
    void ApplyStamp();
    /** With a capture: back to the start image. Without: removes the placed stamp. */
    void ResetStamp();
    /** Moves the blend centre to the ray's hit on the region; false when it misses the region. */
    bool MoveBlendCenter(const FRay& WorldRay);
    /** Builds the region at the stamp position with the current radius and rotation, and shows it. */
    void RebuildStampROI();
    /** Back to the grey start image on the region, with a fresh preview texture. */
    void ResetStampPreview();

    bool IsGenerating() const { return bGenerating; }
    bool HasCapture() const { return bHasCapture; }
    bool HasPendingComposite() const { return bPendingComposite; }
    bool HasStampLocation() const { return bHasStampLocation; }
    const FImage& GetPreviewImage() const { return PreviewImage; }
    const FImage& GetCapturedImage() const { return CapturedImage; }
    const FImage& GetGeneratedImage() const { return GeneratedImage; }
    const std::shared_ptr<FQKStampROI>& GetStampROI() const { return StampROI; }
    const FQKPaintSurface& GetPaintSurface() const { return PaintSurface; }
    FVector2f GetBlendCenterUV() const { return BlendCenterUV; }
    FVector GetStampLocation() const { return StampLocation; }
    /** The stamp's frame without the user rotation, in the target's local space. */
    const UE::Geometry::FFrame3d& GetSurfaceFrame() const { return SurfaceFrame; }

    TObjectPtr<UQKStampBasedEditToolSettings> Settings;
    TObjectPtr<UPreviewMesh> ROIPreviewMesh;
    TObjectPtr<UMaterialInterface> StampPreviewSourceMaterial;
    TObjectPtr<UMaterialInterface> PostCaptureSourceMaterial;
    TObjectPtr<UMaterialInstanceDynamic> StampPreviewMID;
    TObjectPtr<UMaterialInstanceDynamic> PostCaptureStampMID;
    TObjectPtr<UTexture2D> StampPreviewTexture;

private:
    void BeginStampPlacement(const FRay& WorldRay);
    void UpdateSizeFromDrag(const FRay& WorldRay);
    bool WantsBlendCenterMove() const { return bCtrlDown && bHasStampLocation && StampROI && StampROI->Submesh; }
    void SetupStampMaterial(UMaterialInstanceDynamic* Material);
    void UploadPreviewTexture();
    /** Everything Capture and Apply Stamp read: false when any part is missing. */
    bool CanReadStampRegion() const;
    FVector3d GetLocalStampLocation() const { return TargetTransform.InverseTransformPosition(StampLocation); }
    double GetLocalMaxExtent() const;
    void ClearRegion();
    void UploadDirtyTiles();

    bool bGenerating = false;
    bool bHasCapture = false;
    bool bPendingComposite = false;
    FImage PreviewImage;
    FImage CapturedImage;
    FImage GeneratedImage;
    bool bHasStampLocation = false;
    FVector StampLocation = FVector(0, 0, 0);
    int32 StampTriangleID = -1;
    FVector2f BlendCenterUV = FVector2f(0.5f, 0.5f);
    FVector BlendAnchorLocation = FVector(0, 0, 0);
    bool bCtrlDown = false;
    bool bSizingDrag = false;
    bool bBlendCenterDrag = false;
    FVector DragStartLocation = FVector(0, 0, 0);
    UE::Geometry::FFrame3d SurfaceFrame;
    double MeshMaxExtent = 1.0;
    std::shared_ptr<FQKStampROI> StampROI;
    FQKPaintSurface PaintSurface;
};

class UQKStampBasedEditToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKStampBasedEditToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    FSoftObjectPath SourceMaterialPath = FSoftObjectPath("/Game/QelmContent/M_PixelPaint_BaseColor.M_PixelPaint_BaseColor");
    FSoftObjectPath StampPreviewMaterialPath = FSoftObjectPath("/Game/QelmContent/M_Stamp_BaseColor.M_Stamp_BaseColor");
    FSoftObjectPath PostCaptureMaterialPath = FSoftObjectPath("/Game/QelmContent/M_MaskedStamp_BaseColor.M_MaskedStamp_BaseColor");
    int32 InitialTextureSize = 2048;
};
