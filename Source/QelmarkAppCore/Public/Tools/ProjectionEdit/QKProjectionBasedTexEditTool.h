#pragma once

// The "AI Project Edit" tool: edits the base-colour texture of one mesh object through a picture of
// it. The user drags a rectangle over the mesh; Capture ray-casts every pixel of the rectangle into
// a square image of the texture colours seen there and remembers which texels were visible from that
// view; Generate sends the image with a prompt to an image-editing model (local diffusion or the
// hosted queue); the result may have its background keyed out. Painting with the screen-space brush
// then blends the visible texels toward the edited image (Shift blends them back), one undo step per
// stroke. Every texel keeps the invariant colour = base + (projected - base) x weight, so a new
// result only recolours what was already painted.

#include "BehaviorTargetInterfaces.h"
#include "Image/Image.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "Tools/ProjectionEdit/QKProjectionSampleGrid.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "UObject/SoftObjectPtr.h"

#include <unordered_map>
#include <vector>

class FCanvas;
class FProjPaintStrokeChange;
class UTexture2D;

class UQKProjectionBasedTexEditToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKProjectionBasedTexEditToolSettings, UInteractiveToolPropertySet)

    FString PromptText = "(image-edit prompt goes here)";
    /** Side of the square capture image; used clamped to 64..2048. */
    int32 CaptureResolution = 512;
    bool bShowCapturedRect = true;
    bool bShowPreview = true;
    /** Alpha of the HUD overlay; used clamped to 0..1. */
    float PreviewOpacity = 0.6f;
    /** Brush radius in viewport pixels; used as at least 1. */
    int32 BrushRadiusPx = 50;
    /** 0 = hard disk, 1 = smooth from the centre; used clamped to 0..1. */
    float BrushFalloff = 0.25f;
    /** The weight one stroke can reach at most; used clamped to 0..1. */
    float BrushOpacity = 1.0f;
};

/** The model Generate runs. Any other value runs the local FLUX.2-klein model. */
enum class EQKProjectionEditSource : uint8
{
    LocalFluxKlein = 0,
    LocalFluxKontext = 1,
    HostedNanoBananaPro = 2,
    HostedNanoBanana2 = 3,
};
DECLARE_ENUM(EQKProjectionEditSource);

/** One paint-surface texel visible in the capture. */
struct FQKProjectionSample
{
    /** Index into the surface cache and its per-texel colours. */
    int32 SampleIndex = -1;
    /** Where the texel's surface point lands in the capture view, in viewport pixels. */
    FVector2f PixelPos = FVector2f(0, 0);
    /** PixelPos relative to the captured rectangle, 0..1 on both axes. */
    FVector2f CaptureUV = FVector2f(0, 0);
    /** The texel's linear colour when the samples were built. */
    FLinearColor BaseColor;
    /** The preview image at CaptureUV. */
    FLinearColor ProjectedColor;
    /** How far the texel has moved from BaseColor toward ProjectedColor. */
    float Weight = 0.0f;
};

/** A texel's state before the running stroke first changed it. */
struct FQKProjectionStrokeTouch
{
    FLinearColor ColorBefore;
    float WeightBefore = 0.0f;
};

/** Where the captured rectangle sits and the view it was taken from. */
struct FQKProjectionCaptureRecord
{
    FVector2f RectMin = FVector2f(0, 0);
    FVector2f RectMax = FVector2f(0, 0);
    /** The content area inside the square captured image, in its pixels. */
    int32 ContentOffsetX = 0;
    int32 ContentOffsetY = 0;
    int32 ContentWidth = 0;
    int32 ContentHeight = 0;
    FZVSceneViewInfo ViewInfo;
    FVector CameraPosition = FVector(0, 0, 0);
    FRotator ViewRotation = FRotator(0, 0, 0);
    /** Unit forward axis; zero for a degenerate orientation. */
    FVector Forward = FVector(1, 0, 0);
};

class UQKProjectionBasedTexEditTool : public UQKRuntimeBaseTextureEditTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKProjectionBasedTexEditTool, UQKRuntimeBaseTextureEditTool)

public:
    UQKProjectionBasedTexEditTool();

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    /** Writes the eight settings defaults directly. */
    void ResetSettingsToDefaults() override;
    void ReleasePaintSurface() override;
    void BuildPaintSurface() override;
    void ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert) override;

    // Commands of the panel.
    /** Captures the held rectangle into the square capture image and builds the samples. */
    void Capture();
    /** Sends the captured image and the prompt to the chosen model. */
    void Generate();
    /** Keys out the background of the edited image. */
    void RemoveBackground();
    /** Forgets the capture, the images and the samples; painted texels stay. */
    void Reset();
    /** Moves the camera back to where it was at capture. */
    void RecallCaptureCamera();
    void TogglePreview();

    /** Takes a model's result: resized to the captured image's size, it becomes the edited image
        and the painted texels follow it. Ignored while either image is empty. */
    void ApplyEditedImage(const FImage& Result);
    /** One brush dab centred at a viewport pixel. */
    void ApplyBrushDab(const FVector2f& Center);
    /** Ends a running stroke, emitting its undo record when it changed anything. */
    void EndStroke();
    /** Replays a stroke record's after (or, with bRevert, before) colours and weights. */
    void ApplyStrokeChange(const FProjPaintStrokeChange& Change, bool bRevert);

    /** The hit's point in the target's local frame, its triangle's normal, triangle, UV and texel;
        true only when the texel lies inside the working texture. */
    bool RaycastMeshUV(const struct FPreviewMeshRayHit& Hit, FVector& OutLocalPoint, FVector& OutNormal, int32& OutTriangle,
                       FVector2f& OutUV, FIntPoint& OutTexel) const;

    // Input: every left press in the viewport belongs to the tool.
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay&) override { return FInputRayHit(0.0f); }
    void OnClickPress(const FInputDeviceRay& Ray) override;
    void OnClickDrag(const FInputDeviceRay& Ray) override;
    void OnClickRelease(const FInputDeviceRay& Ray) override;
    void OnTerminateDragSequence() override;
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay&) override { return FInputRayHit(0.0f); }
    void OnBeginHover(const FInputDeviceRay& Ray) override { OnUpdateHover(Ray); }
    bool OnUpdateHover(const FInputDeviceRay& Ray) override;
    void OnEndHover() override { bHovering = false; }

    // What the panel and the tests read.
    bool HasRect() const { return bHasRect; }
    bool HasCapture() const { return bHasCapture; }
    bool IsGenerating() const { return bGeneratePending; }
    bool IsRemovingBackground() const { return bBackgroundRemovalPending; }
    bool IsStroking() const { return bStroking; }
    const FImage& GetCapturedImage() const { return CapturedImage; }
    const FImage& GetEditedImage() const { return EditedImage; }
    const FImage& GetPreviewImage() const { return PreviewImage; }
    const FQKProjectionCaptureRecord& GetCaptureRecord() const { return CaptureRecord; }
    const std::vector<FQKProjectionSample>& GetSamples() const { return Samples; }
    /** The sample record of a surface texel, or null. */
    const FQKProjectionSample* FindSample(int32 SampleIndex) const;
    const FQKPaintSurface& GetPaintSurface() const { return PaintSurface; }

    EQKProjectionEditSource EditSource = EQKProjectionEditSource::LocalFluxKlein;

    TObjectPtr<UQKProjectionBasedTexEditToolSettings> Settings;
    TObjectPtr<UTexture2D> StampPreviewTexture;

private:
    /** "Generate failed: <Reason>." in the window. */
    void ShowGenerateFailure(const FText& Reason);
    void BeginStroke(const FVector2f& Pixel);
    void ContinueStroke(const FVector2f& Pixel);
    void BuildProjectionSamples();
    void UpdatePreview();
    void ReprojectSamples();
    void ForgetSamples();
    /** Uploads the runs of flagged tiles and clears every flag; nothing when bChanged is false. */
    void UploadDirtyTiles(bool bChanged);
    bool HasCompleteSurface() const;
    /** The linear colour of the preview image at a capture position. */
    FLinearColor SamplePreview(const FVector2f& CaptureUV) const;

    bool bBackgroundRemovalPending = false;
    bool bGeneratePending = false;
    bool bHasCapture = false;
    /** Counts captures and resets, so a result made from an earlier capture is not projected
        through a later one. */
    uint32 CaptureSerial = 0;

    std::vector<FQKProjectionSample> Samples;
    std::unordered_map<int32, int32> SampleOfTexel;
    /** The samples' PixelPos, bucketed for the brush; Visit gets indices into Samples. */
    FQKProjectionSampleGrid SampleGrid;

    FVector2f RectStart = FVector2f(0, 0);
    FVector2f RectEnd = FVector2f(0, 0);
    bool bDraggingRect = false;
    bool bHasRect = false;

    FVector2f CursorPos = FVector2f(0, 0);
    bool bHovering = false;

    bool bStroking = false;
    bool bStrokeErase = false;
    FVector2f LastDabPos = FVector2f(0, 0);
    float DistanceSinceDab = 0.0f;

    FImage PreviewImage;
    FImage CapturedImage;
    FImage EditedImage;
    FQKProjectionCaptureRecord CaptureRecord;

    FQKPaintSurface PaintSurface;
    std::unordered_map<int32, FQKProjectionStrokeTouch> StrokeTouches;
};

class UQKProjectionBasedTexEditToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKProjectionBasedTexEditToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    FSoftObjectPath SourceMaterialPath = FSoftObjectPath("/Game/QelmContent/M_PixelPaint_BaseColor.M_PixelPaint_BaseColor");
    int32 InitialTextureSize = 2048;
};
