// The stamp-based edit tool: builder, set-up and shut-down, placing and sizing the stamp with the
// mouse, the blend centre, the stamp region and its preview, the paint surface hooks, Apply Stamp
// with its undo record, Reset and the placement markers. The stamp images and the image model are
// in QKStampBasedEditToolImages.cpp.

#include "Tools/StampEdit/QKStampBasedEditTool.h"

#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "DynamicMesh/MeshNormals.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "PreviewMesh.h"
#include "ToolDataVisualizer.h"
#include "Tools/QKToolTargets.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/StampEdit/QKStampSurfaceFrame.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

// Lets the user drag out a square stamp on a mesh, preview an edited image on it and write that
// image into the texture. A press fixes the triangle and location, RebuildStampROI cuts the region
// around them, and dragging changes its size and rotation. Releasing captures again if a generated
// image exists, and ApplyStamp writes the preview image through the region into the texels.
// StampROI, the stamp location and the capture flags are shared by these steps. Hit positions are
// kept in world space, while the region and its frame are in the target's local space.
BEGIN_OBJECT_CLASS(UQKStampBasedEditToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(StampRadius, CPF_Edit)
    OBJECT_PROPERTY(StampRotation, CPF_Edit)
    OBJECT_PROPERTY(PromptText, CPF_Edit)
    OBJECT_PROPERTY(BlendInnerRadius, CPF_Edit)
    OBJECT_PROPERTY(BlendFalloffWidth, CPF_Edit)
    OBJECT_PROPERTY(bShowCenter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKStampBasedEditTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(ROIPreviewMesh)
    OBJECT_PROPERTY(StampPreviewSourceMaterial)
    OBJECT_PROPERTY(PostCaptureSourceMaterial)
    OBJECT_PROPERTY(StampPreviewMID)
    OBJECT_PROPERTY(PostCaptureStampMID)
    OBJECT_PROPERTY(StampPreviewTexture)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKStampBasedEditToolBuilder, "QelmarkAppCore")
    OBJECT_PROPERTY(SourceMaterialPath)
    OBJECT_PROPERTY(StampPreviewMaterialPath)
    OBJECT_PROPERTY(PostCaptureMaterialPath)
    OBJECT_PROPERTY(InitialTextureSize)
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKStampBasedEditTool"

namespace
{
constexpr int32 DirtyTileSize = 64;
constexpr double Sqrt2 = 1.4142135623730951;
constexpr float MinStampRadius = 0.01f;
constexpr float MaxStampRadius = 0.4f;

// An empty path gives null without a load attempt, and an object that is not a material becomes
// null in the cast.
UMaterialInterface* LoadMaterial(const FSoftObjectPath& Path)
{
    const FString Name = Path.ToString();
    return Name.empty() ? nullptr : Cast<UMaterialInterface>(StaticLoadObject(UObject::StaticClass(), nullptr, Name));
}

bool HasStampUVs(const FQKStampROI& Region) { return Region.Mesh.HasAttributes() && Region.Mesh.Attributes()->PrimaryUV(); }
} // namespace

bool UQKStampBasedEditToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKStampBasedEditToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKStampBasedEditTool>(SceneState.ToolManager);
    Tool->InitializeFromTarget(SceneState.World, QK::GetSingleSelectedMeshSO(), SourceMaterialPath.ToString(), InitialTextureSize);
    // The source materials have to be in place before Setup runs, because Setup creates the
    // dynamic instances from them.
    Tool->StampPreviewSourceMaterial = LoadMaterial(StampPreviewMaterialPath);
    Tool->PostCaptureSourceMaterial = LoadMaterial(PostCaptureMaterialPath);
    return Tool;
}

// ---- Set-up and shut-down -------------------------------------------------------------------------

void UQKStampBasedEditTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Stamp Based Edit"));
    UQKRuntimeBaseTextureEditTool::Setup();
    auto* ClickOrDrag = NewObject<UZVClickOrDragInputBehavior>(this);
    ClickOrDrag->Modifiers.RegisterModifier(CtrlModifierID, &FInputDeviceState::IsCtrlKeyDown);
    // Ctrl can change in the middle of a drag; OnClickDrag asks on each move which mode applies.
    ClickOrDrag->bUpdateModifiersDuringDrag = true;
    ClickOrDrag->Initialize(this, this);
    AddInputBehavior(ClickOrDrag);

    Settings = NewObject<UQKStampBasedEditToolSettings>(this);
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // Radius and rotation change the shape of the region, so it is cut again, but only once a
    // stamp has been placed. The drag code updates these values silently and rebuilds by itself.
    Settings->WatchProperty<float>(Settings->StampRadius, [this](float) {
        if (bHasStampLocation)
            RebuildStampROI();
    });
    Settings->WatchProperty<float>(Settings->StampRotation, [this](float) {
        if (bHasStampLocation)
            RebuildStampROI();
    });
    // The blend settings leave the geometry alone, so recompositing the image is enough.
    Settings->WatchProperty<float>(Settings->BlendInnerRadius, [this](float) { CompositePreview(); });
    Settings->WatchProperty<float>(Settings->BlendFalloffWidth, [this](float) { CompositePreview(); });

    if (TargetMesh && TargetWorld)
    {
        ROIPreviewMesh = NewObject<UPreviewMesh>(this);
        // The preview carries the target's transform, so region vertices can stay in the target's
        // local coordinates.
        ROIPreviewMesh->CreateInWorld(TargetWorld.Get(), TargetTransform);
        ConfigurePreviewMeshComponent(ROIPreviewMesh.Get(), false, false, false);
    }
    if (StampPreviewSourceMaterial)
        StampPreviewMID = UMaterialInstanceDynamic::Create(StampPreviewSourceMaterial.Get(), this);
    // Without a post-capture material the stamp preview material serves for both instances; with
    // neither, none is created.
    if (UMaterialInterface* PostCapture = PostCaptureSourceMaterial ? PostCaptureSourceMaterial.Get() : StampPreviewSourceMaterial.Get())
        PostCaptureStampMID = UMaterialInstanceDynamic::Create(PostCapture, this);
    ResetStampPreview();
}

void UQKStampBasedEditTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this);
    // A blend the user saw on the region but did not apply is what accepting means to keep.
    if (ShutdownType != EToolShutdownType::Cancel && bHasCapture && bPendingComposite)
        ApplyStamp();
    // The region and paint surface may go only now, since ApplyStamp above reads both.
    StampROI.reset();
    PaintSurface.Reset();
    if (ROIPreviewMesh)
    {
        ROIPreviewMesh->ClearOverrideRenderMaterial();
        ROIPreviewMesh->Disconnect();
        ROIPreviewMesh = nullptr;
    }
    StampPreviewSourceMaterial = nullptr;
    PostCaptureSourceMaterial = nullptr;
    StampPreviewMID = nullptr;
    PostCaptureStampMID = nullptr;
    StampPreviewTexture = nullptr;
    UQKRuntimeBaseTextureEditTool::Shutdown(ShutdownType);
}

void UQKStampBasedEditTool::ResetSettingsToDefaults()
{
    if (!Settings)
        return;
    ZV::ResetPropertySetToDefaults(Settings.Get());
    // The shared reset leaves text alone; the prompt is one of this tool's settings all the same.
    Settings->PromptText = GetDefault<UQKStampBasedEditToolSettings>()->PromptText;
}

// ---- Rendering ------------------------------------------------------------------------------------

void UQKStampBasedEditTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    UQKRuntimeBaseTextureEditTool::Render(RenderAPI);
    if (!RenderAPI || !bHasStampLocation || !Settings || !Settings->bShowCenter)
        return;
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI);
    if (bSizingDrag)
        Draw.DrawPoint(StampLocation, FLinearColor(1, 0, 0, 1), 16.0f, false);
    if (bBlendCenterDrag)
        Draw.DrawPoint(BlendAnchorLocation, FLinearColor(0, 1, 0, 1), 12.0f, false);
    if (bSizingDrag)
    {
        // The stored frame is unrotated, so the current rotation, converted from degrees to
        // radians, is applied to a copy before the axes are drawn.
        UE::Geometry::FFrame3d Rotated = SurfaceFrame;
        Rotated.Rotate(FQuat(Rotated.Z(), double(Settings->StampRotation) * 3.14159265358979323846 / 180.0));
        const FVector X = TargetTransform.TransformVector(Rotated.X()).GetSafeNormal();
        const FVector Y = TargetTransform.TransformVector(Rotated.Y()).GetSafeNormal();
        // Lines are half the stamp radius long but at least 1 unit: radius 0.1 on an extent of 200
        // gives 10, while 0.01 on 100 gives 0.5 and is raised to 1.
        const double W = std::max(double(Settings->StampRadius) * MeshMaxExtent * 0.5, 1.0);
        Draw.DrawLine(StampLocation, StampLocation + X * W, FLinearColor(1, 0, 0, 1), 2.0f, false);
        Draw.DrawLine(StampLocation, StampLocation - Y * W, FLinearColor(0, 1, 0, 1), 2.0f, false);
    }
    Draw.EndFrame();
}

// ---- Mouse input ----------------------------------------------------------------------------------

void UQKStampBasedEditTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == CtrlModifierID)
        bCtrlDown = bIsOn;
}

FInputRayHit UQKStampBasedEditTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    FPreviewMeshRayHit Hit;
    // The press is claimed only where the ray meets the preview mesh; otherwise a default hit
    // result is returned.
    return FindPreviewHit(ClickPos.WorldRay, Hit) ? FInputRayHit(float(Hit.Distance)) : FInputRayHit();
}

void UQKStampBasedEditTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    // A stamp is placed only by dragging; a plain click does nothing.
    if (WantsBlendCenterMove())
        MoveBlendCenter(ClickPos.WorldRay);
}

void UQKStampBasedEditTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    if (WantsBlendCenterMove())
    {
        MoveBlendCenter(PressPos.WorldRay);
        // Set even if the press found no valid centre, so the following moves can still place one.
        bBlendCenterDrag = true;
        return;
    }
    BeginStampPlacement(PressPos.WorldRay);
}

void UQKStampBasedEditTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    // The mode is checked anew on each move. A sizing drag pauses while the blend centre is being
    // moved and resumes afterwards, because bSizingDrag stays set; a drag begun as a blend move
    // never turns into sizing.
    if (WantsBlendCenterMove())
        MoveBlendCenter(DragPos.WorldRay);
    else if (bSizingDrag)
        UpdateSizeFromDrag(DragPos.WorldRay);
}

void UQKStampBasedEditTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    // Remembered because the flag is cleared before Capture runs.
    const bool bWasSizing = bSizingDrag;
    bSizingDrag = false;
    bBlendCenterDrag = false;
    // The square moved under an earlier edit: resample it and blend that edit over the new capture.
    if (bWasSizing && GeneratedImage.SizeX > 0 && GeneratedImage.SizeY > 0)
        Capture(false);
}

void UQKStampBasedEditTool::OnTerminateDragSequence()
{
    // An interrupted drag keeps the stamp as last sized and, unlike a release, does not capture.
    bSizingDrag = false;
    bBlendCenterDrag = false;
}

void UQKStampBasedEditTool::BeginStampPlacement(const FRay& WorldRay)
{
    if (Settings)
    {
        // A new stamp starts at the smallest size, unrotated. The silent update keeps the watchers
        // from rebuilding the region at the previous location.
        Settings->StampRadius = MinStampRadius;
        Settings->StampRotation = 0.0f;
        Settings->SilentUpdateWatched();
    }
    bSizingDrag = false;
    FPreviewMeshRayHit Hit;
    if (!FindPreviewHit(WorldRay, Hit))
        return;
    StampTriangleID = Hit.TriangleID;
    StampLocation = Hit.WorldPosition;
    BlendAnchorLocation = Hit.WorldPosition;
    BlendCenterUV = FVector2f(0.5f, 0.5f);
    bHasStampLocation = true;
    // Depends on the triangle and location assigned just above, and on the radius reset at the
    // start.
    RebuildStampROI();
    if (bHasCapture)
        CompositePreview();
    // Made without the stamp rotation, so the drag angle is measured from a fixed frame and does
    // not feed back into itself.
    if (const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr)
        SurfaceFrame = QK::MakeStampSurfaceFrame(*Mesh, StampTriangleID, GetLocalStampLocation());
    MeshMaxExtent = GetLocalMaxExtent();
    DragStartLocation = StampLocation;
    // Set last, and only after a hit, so a press that misses the mesh cannot start sizing.
    bSizingDrag = true;
}

void UQKStampBasedEditTool::UpdateSizeFromDrag(const FRay& WorldRay)
{
    FPreviewMeshRayHit Hit;
    if (!FindPreviewHit(WorldRay, Hit))
        return;
    const FVector3d Normal = SurfaceFrame.Z();
    // Both points are taken into local space, where SurfaceFrame and MeshMaxExtent are defined.
    // Removing the part along the normal then leaves the movement within the tangent plane.
    FVector3d D = TargetTransform.InverseTransformPosition(Hit.WorldPosition) - TargetTransform.InverseTransformPosition(DragStartLocation);
    D -= Normal * (D | Normal);
    const double Length = D.Size();
    // Too short a movement has no usable direction, so the previous size and angle stay.
    if (Length < 1e-4)
        return;
    // Dragging along the frame's X axis gives 0 degrees, along its Y axis 90.
    const double Angle = std::atan2(D | SurfaceFrame.Y(), D | SurfaceFrame.X()) * 180.0 / 3.14159265358979323846;
    // The radius is the drag length times the square root of 2: 20 units on an extent of 200 give
    // about 0.141. A drag of 120 would give 0.849 and is cut to 0.4.
    double Fraction = MeshMaxExtent > 0 ? Length * Sqrt2 / MeshMaxExtent : 0.0;
    Fraction = std::min(Fraction, double(MaxStampRadius));
    // Written as a negated comparison so that NaN also falls back to the minimum, as does the 0
    // from a mesh without extent.
    if (!(Fraction > MinStampRadius))
        Fraction = MinStampRadius;
    if (Settings)
    {
        Settings->StampRadius = float(Fraction);
        Settings->StampRotation = float(std::clamp(Angle, -180.0, 180.0));
        // The region is rebuilt directly below, so the watchers must not do it a second time.
        Settings->SilentUpdateWatched();
    }
    RebuildStampROI();
    if (bHasCapture)
        CompositePreview();
}

bool UQKStampBasedEditTool::MoveBlendCenter(const FRay& WorldRay)
{
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    // A centre can be expressed only in a region with stamp UVs. This and the other failures
    // return false and leave the old centre in place.
    if (!Mesh || !StampROI || !StampROI->Submesh || !HasStampUVs(*StampROI))
        return false;
    FPreviewMeshRayHit Hit;
    if (!FindPreviewHit(WorldRay, Hit))
        return false;
    const std::optional<FVector2f> UV =
        QK::GetStampCoordinates(*StampROI, *Mesh, Hit.TriangleID, TargetTransform.InverseTransformPosition(Hit.WorldPosition));
    if (!UV)
        return false;
    // A hit beyond the square is pulled to its edge, so (1.2, 0.4) becomes (1, 0.4), while the
    // marker stays at the actual hit point.
    BlendCenterUV = FVector2f(std::clamp(UV->X, 0.0f, 1.0f), std::clamp(UV->Y, 0.0f, 1.0f));
    BlendAnchorLocation = Hit.WorldPosition;
    if (bHasCapture)
        CompositePreview();
    return true;
}

// ---- The stamp region -----------------------------------------------------------------------------

double UQKStampBasedEditTool::GetLocalMaxExtent() const
{
    // Measures the longest side of the untransformed bounds, so a 100 x 40 x 200 box gives 200. A
    // missing or empty mesh gives 0, which RebuildStampROI treats as no region.
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || Mesh->VertexCount() == 0)
        return 0.0;
    const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh->GetBounds(true);
    return std::max(0.0, Bounds.MaxDim());
}

// Drops the region and empties its preview together, so no old square stays visible. Triangle and
// location are kept, which lets a later rebuild succeed.
void UQKStampBasedEditTool::ClearRegion()
{
    StampROI.reset();
    if (ROIPreviewMesh)
        ROIPreviewMesh->UpdatePreview(UE::Geometry::FDynamicMesh3());
}

void UQKStampBasedEditTool::RebuildStampROI()
{
    if (!PreviewMesh || !ROIPreviewMesh || StampTriangleID < 0)
        return;
    // The old region goes first, so a failed rebuild cannot leave one that no longer matches the
    // settings.
    StampROI.reset();
    auto Region = std::make_shared<FQKStampROI>();
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh->GetMesh();
    // Settings are held to 0..1 here, a wider range than dragging allows; without settings the
    // fraction is 0.2.
    const double Fraction = Settings ? std::clamp(double(Settings->StampRadius), 0.0, 1.0) : 0.2;
    const double Radius = Mesh ? Fraction * GetLocalMaxExtent() : 0.0;
    // The triangle ID is tested again because it was stored at the press and may not be valid in
    // the current mesh. The negated test rejects a NaN radius too.
    if (!Mesh || !Mesh->IsTriangle(StampTriangleID) || !(Radius > 0))
        return ClearRegion();
    const UE::Geometry::FFrame3d Frame =
        QK::MakeStampSurfaceFrame(*Mesh, StampTriangleID, GetLocalStampLocation(), Settings ? double(Settings->StampRotation) : 0.0);
    if (!QK::BuildStampROIMesh(*Region, *Mesh, StampTriangleID, Frame, Radius))
        return ClearRegion();

    // Lift the region off the surface so it shows in front of the mesh it was cut from.
    UE::Geometry::FDynamicMesh3 Lifted = Region->Mesh;
    // Scales with the mesh: a bounds diagonal of 300 gives an offset of 0.3.
    const double Lift = 0.001 * Mesh->GetBounds(true).DiagonalLength();
    for (int32 Vertex : Lifted.VertexIndicesItr())
    {
        const int32 Source = Region->Submesh->RegionToTargetVertex[size_t(Vertex)];
        // The normal comes from the full target mesh, since a vertex on the rim of the cut region
        // lacks some of its surrounding triangles there.
        const FVector3d Moved = Lifted.GetVertex(Vertex) + UE::Geometry::FMeshNormals::ComputeVertexNormal(*Mesh, Source) * Lift;
        // A vertex whose normal yields a non-finite position simply keeps its place.
        if (std::isfinite(Moved.X) && std::isfinite(Moved.Y) && std::isfinite(Moved.Z))
            Lifted.SetVertex(Vertex, Moved);
    }
    // Only the square is shown, so the stamp image never smears beyond its border.
    ROIPreviewMesh->UpdatePreview(QK::ClipToStampSquare(Lifted));
    // Stored only after the build succeeded. It holds the unlifted mesh; the lifted and clipped
    // copy is for display alone.
    StampROI = std::move(Region);
}

// ---- Paint surface hooks ----------------------------------------------------------------------------

void UQKStampBasedEditTool::BuildPaintSurface()
{
    InitializePreviewPaintSurface(
        PaintSurface, DirtyTileSize,
        LOCTEXT("MissingUVs", "Could not build SurfaceCache for input mesh, so it is not paintable. Possibly no valid UVs?"));
}

void UQKStampBasedEditTool::ReleasePaintSurface()
{
    PaintSurface.Reset();
    bHasStampLocation = false;
    bHasCapture = false;
    bPendingComposite = false;
    // With a negative ID, RebuildStampROI returns at once until a new stamp is placed.
    StampTriangleID = -1;
    BlendCenterUV = FVector2f(0.5f, 0.5f);
    BlendAnchorLocation = FVector(0, 0, 0);
    ClearRegion();
}

void UQKStampBasedEditTool::ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert)
{
    if (!IsPaintTextureReady())
        return;
    // bRevert is passed through to choose which way the recorded changes are written. The whole
    // texture is then uploaded, with no need to track which parts changed.
    QK::WriteTexelColorsToPixels(Changes, PaintSurface, TexturePixels, TextureWidth, bTextureSRGB, bRevert);
    UpdateTextureFull();
}

void UQKStampBasedEditTool::ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert)
{
    if (!IsPaintTextureReady())
        return;
    for (const std::span<const FQKTexelColorChange> Segment : Changes.GetSegments())
        QK::WriteTexelColorsToPixels(Segment, PaintSurface, TexturePixels, TextureWidth, bTextureSRGB, bRevert);
    // Uploaded once after all segments rather than once for each.
    UpdateTextureFull();
}

// ---- Apply and reset --------------------------------------------------------------------------------

bool UQKStampBasedEditTool::CanReadStampRegion() const
{
    // The order matters: each pointer is tested before a later term follows it.
    return IsPaintTextureReady() && PreviewMesh && PreviewMesh->GetMesh() && StampROI && StampROI->Submesh && HasStampUVs(*StampROI) &&
           PaintSurface.SurfaceCache && PaintSurface.TexelColors;
}

void UQKStampBasedEditTool::ApplyStamp()
{
    // Beyond a readable region, applying needs dirty tiles to track the upload and a preview image
    // of at least one pixel.
    if (!CanReadStampRegion() || !PaintSurface.DirtyTiles || PreviewImage.SizeX < 1 || PreviewImage.SizeY < 1)
        return;
    auto Change = std::make_unique<FTextureEditChange>();
    // Holds plain pointers to this tool's own surface and pixels, so it is valid only for the
    // duration of this call.
    const QK::FQKStampApplyTarget Destination{&PaintSurface, &TexturePixels, TextureWidth, bTextureSRGB};
    const bool bChanged =
        QK::ApplyStampImageToSurface(*StampROI, *PreviewMesh->GetMesh(), GetLocalStampLocation(), PreviewImage, Destination, Change->Changes);
    if (bChanged)
        UploadDirtyTiles();
    // Cleared after the upload has read them; flags left set would send the same tiles again at
    // the next apply.
    std::fill(PaintSurface.DirtyTiles->Flags.begin(), PaintSurface.DirtyTiles->Flags.end(), std::uint8_t(0));
    // An apply that recorded no texel leaves no undo entry. Otherwise ownership of the change
    // passes to the manager.
    if (!Change->Changes.empty())
        if (UInteractiveToolManager* Manager = GetToolManager())
            Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("ApplyStamp", "Apply Stamp"));
    // Tells Shutdown that this blend is already in the texture, so accepting the tool does not
    // apply it twice.
    bPendingComposite = false;
}

void UQKStampBasedEditTool::UploadDirtyTiles()
{
    PaintSurface.DirtyTiles->EnumerateMarkedRects(
        [&](const ZV::ImagePixelRect& Rect) { UpdateTextureRegion(Rect.MinX, Rect.MinY, Rect.MaxX - Rect.MinX + 1, Rect.MaxY - Rect.MinY + 1); },
        255);
}

void UQKStampBasedEditTool::ResetStamp()
{
    // Reset works in two stages. With a capture it discards only the image and recentres the
    // blend, keeping the placed stamp; a further call, now without a capture, removes the stamp
    // itself.
    if (bHasCapture)
    {
        ResetStampPreview();
        BlendCenterUV = FVector2f(0.5f, 0.5f);
        bHasCapture = false;
        bPendingComposite = false;
        BlendAnchorLocation = bHasStampLocation ? StampLocation : FVector(0, 0, 0);
        return;
    }
    bHasStampLocation = false;
    StampTriangleID = -1;
    bSizingDrag = false;
    bBlendCenterDrag = false;
    BlendCenterUV = FVector2f(0.5f, 0.5f);
    BlendAnchorLocation = FVector(0, 0, 0);
    ClearRegion();
}

#undef LOCTEXT_NAMESPACE
