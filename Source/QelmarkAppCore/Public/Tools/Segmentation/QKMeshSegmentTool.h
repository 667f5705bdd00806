#pragma once

// UQKMeshSegmentTool ("AI Select"): selects the triangles of one mesh object that an image
// segmentation model finds in a capture of the viewport. The object is described by a text prompt,
// or by a box dragged on the viewport with positive (Shift+click) and negative (Ctrl+click) markers
// on the mesh. One-shot requests replace, add to or subtract from the tool's working set and record
// each change as an undo step that lives only as long as the tool; the stream modes open a tracker
// session that follows the object through further views and add every frame's mask. The working set
// is mirrored on the object's element selection for display, and accepting the tool commits it to
// the object as one "Mesh Segment Selection" step. Everything runs on the game thread; the service's
// answers come back there and reach the tool through weak pointers.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolChange.h"
#include "Image/Image.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "ToolContextInterfaces.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "Tools/Segmentation/QKMeshSegmentMaskMapping.h"

#include <functional>
#include <unordered_set>
#include <vector>

class UDynamicMeshSO;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPreviewMesh;
class UTexture2D;
class UWorld;
struct FSam3SegmentResult;

enum class EQKMeshSegmentMode : uint8
{
    /** A text prompt (full SAM3). */
    Prompt = 0,
    /** A box with markers. */
    Bounds = 1,
    /** A tracker session that captures a frame whenever the camera has turned far enough. */
    StreamAuto = 2,
    /** A tracker session that captures a frame on request. */
    StreamManual = 3,
};
DECLARE_ENUM(EQKMeshSegmentMode);

/** The value is the divisor of the captured image's size. */
enum class EQKMeshSegmentDownsample : uint8
{
    None = 1,
    Half = 2,
    Quarter = 4,
};
DECLARE_ENUM(EQKMeshSegmentDownsample);

enum class EQKStreamModel : uint8
{
    SAM21_HieraTiny = 0,
    SAM3 = 1,
    EdgeTAM = 3,
};
DECLARE_ENUM(EQKStreamModel);

class UQKMeshSegmentToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKMeshSegmentToolSettings, UInteractiveToolPropertySet)

    EQKMeshSegmentMode MainMode = EQKMeshSegmentMode::Prompt;
    FString Prompt;
    EQKMeshSegmentDownsample Downsample = EQKMeshSegmentDownsample::Half;
    EQKStreamModel StreamModel = EQKStreamModel::SAM21_HieraTiny;
    bool bShowCapturePlane = false;
    /** Text-prompt masks scoring below this are dropped by the service. */
    float MinConfidence = 0.5f;
};

/** A clicked point on the mesh, in the target's local space. */
struct FQKSegmentMarker
{
    FVector3d Position = FVector3d(0, 0, 0);
    FVector3d Normal = FVector3d(0, 0, 1);
};

/** One mask of the last one-shot result, as a G8 image of the segmentation image's size. */
struct FQKSegmentMask
{
    FImage Mask;
    float Score = 0.0f;
};

/** One captured stream frame; it carries the view it was captured with, so a late answer is mapped
    with that view and not the current one. */
struct FQKStreamFrame
{
    FImage Image;
    FZVSceneViewInfo View;
    FIntPoint Origin = FIntPoint(0, 0);
    int32 Factor = 1;
    FIntPoint Size = FIntPoint(0, 0);
};

/** A change of the tool's working set. It targets the tool, so it does something only while that
    tool runs on its object: once the tool has ended or its object is gone the record has expired
    and undo passes over it. Both lists are sorted ascending. */
class FQKMeshSegment_SelectionChange : public FToolCommandChange
{
public:
    std::vector<int32> Before;
    std::vector<int32> After;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    bool HasExpired(UObject* Object) const override;
    FString ToString() const override { return "FQKMeshSegment_SelectionChange"; }
};

class UQKMeshSegmentTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKMeshSegmentTool, UInteractiveTool)

    UQKMeshSegmentTool();

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    /** Settings back to their defaults (no exclusions). */
    virtual void ResetSettingsToDefaults();

    // Commands of the panel.
    void SegmentReplace() { RunSegmentation(0); }
    void SegmentAdd() { RunSegmentation(1); }
    void SegmentSubtract() { RunSegmentation(2); }
    void BeginStream();
    void AddCapture();
    void EndStream();
    void ClearSelection();
    void ClearMarkers();
    /** Adds the unselected regions next to the selection that have under a quarter of its size. */
    void FillSmallHoles();
    /** Keeps the largest connected part of the selection and optimises its border. */
    void FilterSelection();

    /** Replaces the working set by Triangles and mirrors it on the object; records nothing. */
    void SetSelection(const std::vector<int32>& Triangles);
    /** Mirrors the working set on the object. */
    void SyncSelectionToObject();
    /** The working set, sorted. */
    std::vector<int32> GetSortedSelection() const;
    /** True once Shutdown ran; the tool's undo records have expired then. */
    bool HasShutDown() const { return bShutDown; }

    // Capture timing and images (QKMeshSegmentCapture.cpp).
    void QueueViewportCapture(std::function<void()> Callback, bool bKeepSelection);
    void CancelPendingCapture();
    bool IsCapturePending() const { return CaptureCounter >= 0; }
    bool ComputeCaptureRect(int32 ViewportW, int32 ViewportH, FIntRect& OutRect) const;
    bool PrepareCaptureImage(const std::vector<FColor>& Pixels, FIntPoint CapturedSize);
    /** Whether Marker is visible from View, and its viewport pixel. */
    bool ProjectMarker(const FQKSegmentMarker& Marker, const FZVSceneViewInfo& View, FVector2f& OutPixel) const;
    void RestoreSelectionDisplay();
    void UpdateCapturePlaneTransform();

    // Mask mapping (QKMeshSegmentMaskMapping.cpp).
    /** Adds to OutSet the triangles that the masks cover in a view: each triangle votes with its
        centroid, corners and edge midpoints, each sampled in the masks and tested for occlusion. */
    void MasksToTriangles(const std::vector<const FImage*>& MaskImages, const FZVSceneViewInfo& View, FIntPoint Origin,
                          int32 Factor, FIntPoint Size, std::unordered_set<int32>& OutSet);
    void ResizeElementSampleArrays();

    // One-shot requests (QKMeshSegmentRequest.cpp).
    void RunSegmentation(uint8 Operation);
    void OnSegmentResult(bool bSuccess, const FSam3SegmentResult& Result);
    void ApplyMasksToSelection();
    void EmitSelectionChange(std::vector<int32> Before, std::vector<int32> After, const FText& Description);
    void OnMainModeChanged(EQKMeshSegmentMode NewMode);

    // Stream sessions (QKMeshSegmentStream.cpp).
    bool ComputeStreamCropRect(int32 ViewportW, int32 ViewportH, FIntRect& OutRect) const;
    void CaptureStreamFrame(std::function<void(const FQKStreamFrame&)> OnFrame, bool bKeepSelection);
    bool PrepareStreamFrame(const std::vector<FColor>& Pixels, const FIntRect& Rect, FQKStreamFrame& Frame) const;
    void ApplyStreamMaskToSelection(const FImage& Mask, const FQKStreamFrame& Frame);
    /** The camera's forward axis of the last render, unit or zero. */
    FVector3d GetCameraForward() const;

    // Input (FQKModifierInputTargets overrides).
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& DevicePos) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetSO;
    TObjectPtr<UQKMeshSegmentToolSettings> Settings;
    TObjectPtr<UPreviewMesh> CapturePlane;
    TObjectPtr<UMaterialInterface> CapturePlaneMaterial;
    TObjectPtr<UMaterialInstanceDynamic> CapturePlaneMID;
    TObjectPtr<UTexture2D> CaptureTexture;

    std::unordered_set<int32> SelectedTriangles;
    std::vector<int32> InitialSelection;
    std::vector<FQKSegmentMarker> PositiveMarkers;
    std::vector<FQKSegmentMarker> NegativeMarkers;

    FVector2f BoxStart = FVector2f(0, 0);
    FVector2f BoxEnd = FVector2f(0, 0);
    bool bHasBox = false;
    bool bDraggingBox = false;

    bool bSegmentInFlight = false;
    uint8 PendingOperation = 0;
    std::vector<FQKSegmentMask> Masks;
    int32 LastMaskCount = -1;
    int32 LastDroppedMaskCount = -1;

    // The view of the last render.
    FViewCameraState CameraState;
    FZVSceneViewInfo CurrentView;
    bool bViewValid = false;

    // Capture timing: the callback runs on the fourth tick after the request, the display comes back
    // on the fifth, so the hidden highlight has reached the screen when the pixels are read.
    int32 CaptureCounter = -1;
    int32 CaptureCallTick = 3;
    int32 CaptureEndTick = 5;
    std::function<void()> PendingCapture;
    bool bKeepSelectionVisible = false;

    // The last one-shot capture.
    FIntPoint ViewportSize = FIntPoint(0, 0);
    FIntPoint CropOrigin = FIntPoint(0, 0);
    FIntPoint CroppedSize = FIntPoint(0, 0);
    FIntPoint ImageSize = FIntPoint(0, 0);
    int32 DownsampleFactor = 1;
    FZVSceneViewInfo CaptureView;
    FImage CaptureImage;
    FImage SegmentImage;

    // Per-element scratch of the mask mapping, sized once per run and reused.
    QK::FSegmentMaskScratch MaskScratch;
    float VoteThreshold = 4.0f;

    // The tracker session.
    int32 SessionId = -1;
    bool bStreamActive = false;
    bool bStreamBusy = false;
    int32 StreamFrameCount = 0;
    FVector3d StreamStartDirection = FVector3d(0, 0, 0);
    FVector3d LastCaptureDirection = FVector3d(0, 0, 0);

protected:
    bool HasScreenPosition(const FInputDeviceRay& Ray) const { return Ray.bHas2D; }
    bool IsBoxMode() const;
    FVector3d ToLocal(const FVector& WorldPoint) const;
    FVector3d ToLocalDirection(const FVector& WorldDirection) const;
    void FinishCapture();
    void OnOneShotCapture(std::vector<FColor> Pixels, FIntPoint Size);
    void SendSegmentRequest();
    void BeginTrackerSession(const FQKStreamFrame& Frame, bool bSeedPath);
    void SubmitStreamFrame(const FQKStreamFrame& Frame);
    void UpdateCaptureTexture();
    void UpdateCapturePlaneMesh();
    void UpdateCapturePlaneVisibility();
    void DrawMarkers(FCanvas& Canvas, double Scale) const;

    bool bShutDown = false;
};

class UQKMeshSegmentToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKMeshSegmentToolBuilder, UInteractiveToolBuilder)

    /** True when the scene has one mesh object to work on (QK::GetSingleSelectedMeshSO). */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
