// The live stamp tool: builder, set-up and shut-down, stamp choice and preview texture, placement,
// the patch preview, the paint surface and the "Apply Stamp" composite with its undo record.

#include "Tools/LiveStamp/QKLiveStampTool.h"

#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "DynamicMesh/MeshNormals.h"
#include "PreviewMesh.h"
#include "ToolDataVisualizer.h"
#include "Tools/LiveStamp/QKLiveStampWrite.h"
#include "Tools/QKToolTargets.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <cmath>
#include <cstring>

// Places an image stamp from a library on one mesh and composites it into that mesh's texture. A
// ray hit sets the hit point and triangle, from which RebuildROIPreview cuts a patch of the mesh,
// shows a lifted copy and keeps the unlifted one in StampROI. ApplyStamp then writes the active
// stamp through that patch into the texture pixels, uploads the touched tiles and emits an undo
// record. It does nothing until a patch has been built and the paint surface is ready, and
// ReleasePaintSurface drops both together with the hit.
BEGIN_OBJECT_CLASS(UQKLiveStampToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(ActiveStampIndex, CPF_Edit)
    OBJECT_PROPERTY(StampRadius, CPF_Edit)
    OBJECT_PROPERTY(StampRotation, CPF_Edit)
    OBJECT_PROPERTY(bShowCenter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKLiveStampTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(ROIPreviewMesh)
    OBJECT_PROPERTY(StampPreviewSourceMaterial)
    OBJECT_PROPERTY(StampPreviewMID)
    OBJECT_PROPERTY(StampPreviewTexture)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKLiveStampToolBuilder, "QelmarkAppCore")
    OBJECT_PROPERTY(SourceMaterialPath)
    OBJECT_PROPERTY(StampPreviewMaterialPath)
    OBJECT_PROPERTY(InitialTextureSize)
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKLiveStampTool"

namespace
{
constexpr int32 DirtyTileSize = 64;
}

// The decision rests on the single selected mesh alone; the scene state passed in is not
// consulted.
bool UQKLiveStampToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKLiveStampToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKLiveStampTool>(SceneState.ToolManager);
    Tool->InitializeFromTarget(SceneState.World, QK::GetSingleSelectedMeshSO(), SourceMaterialPath.ToString(), InitialTextureSize);
    const FString PreviewPath = StampPreviewMaterialPath.ToString();
    // The preview material is optional. With an empty path, or an object that is not a material,
    // the source material stays null, Setup creates no dynamic instance and the patch is shown
    // without the stamp's image. It has to be set here because Setup reads it.
    if (!PreviewPath.empty())
        Tool->StampPreviewSourceMaterial = Cast<UMaterialInterface>(StaticLoadObject(UObject::StaticClass(), nullptr, PreviewPath));
    return Tool;
}

// ---- Set-up and shut-down -------------------------------------------------------------------------

void UQKLiveStampTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Live Stamp"));
    UQKRuntimeBaseTextureEditTool::Setup();
    auto* ClickOrDrag = NewObject<UZVClickOrDragInputBehavior>(this);
    ClickOrDrag->Initialize(this, this);
    AddInputBehavior(ClickOrDrag);

    Settings = NewObject<UQKLiveStampToolSettings>(this);
    // Restored before the watchers are added and before the library is scanned, so the saved stamp
    // index is still unchecked at this point; it is tested against the library further down.
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // Radius and rotation both shape the patch, so a change to either cuts it again at the last
    // hit. Before the first hit there is nothing to rebuild.
    Settings->WatchProperty<float>(Settings->StampRadius, [this](float) {
        if (bHasHit)
            RebuildROIPreview();
    });
    Settings->WatchProperty<float>(Settings->StampRotation, [this](float) {
        if (bHasHit)
            RebuildROIPreview();
    });

    StampLibrary = std::make_shared<FQKStampLibrary>();
    // The filter and the user folders are set before Rescan so that the scan takes them into
    // account.
    StampLibrary->TypeFilter = EQKStampTypeFilter::FullRGBAOnly;
    QK::AddUserStampsFolder(StampLibrary->Folders);
    StampLibrary->Rescan();
    // A saved index can point past the end when the folders now hold fewer stamps: index 7 with 5
    // stamps becomes -1, which stands for no stamp.
    if (Settings->ActiveStampIndex >= StampLibrary->Num())
        Settings->ActiveStampIndex = -1;

    if (TargetMesh && TargetWorld)
    {
        ROIPreviewMesh = NewObject<UPreviewMesh>(this);
        ROIPreviewMesh->CreateInWorld(TargetWorld.Get(), TargetTransform);
        ConfigurePreviewMeshComponent(ROIPreviewMesh.Get(), false, false, false);
    }
    if (StampPreviewSourceMaterial)
        StampPreviewMID = UMaterialInstanceDynamic::Create(StampPreviewSourceMaterial.Get(), this);
    // Comes last because it needs the library, the patch mesh and the material instance created
    // above.
    UpdateStampPreviewTexture();
}

// Saves the settings first, then lets go of the patch, surface, library and preview objects, and
// runs the base class shutdown after that, the reverse of Setup, where the base comes first.
void UQKLiveStampTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this);
    StampROI.reset();
    PaintSurface.Reset();
    StampLibrary.reset();
    if (ROIPreviewMesh)
    {
        ROIPreviewMesh->ClearOverrideRenderMaterial();
        ROIPreviewMesh->Disconnect();
        ROIPreviewMesh = nullptr;
    }
    StampPreviewMID = nullptr;
    StampPreviewTexture = nullptr;
    StampPreviewSourceMaterial = nullptr;
    UQKRuntimeBaseTextureEditTool::Shutdown(ShutdownType);
}

void UQKLiveStampTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    UQKRuntimeBaseTextureEditTool::Render(RenderAPI);
    if (!bHasHit || !Settings || !Settings->bShowCenter)
        return;
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI);
    // The last argument turns depth testing off, so the marker stays visible even where the mesh
    // or the lifted patch would cover it.
    Draw.DrawPoint(HitPoint, FLinearColor(1, 0, 0, 1), 16.0f, false);
    Draw.EndFrame();
}

void UQKLiveStampTool::ResetSettingsToDefaults()
{
    if (!Settings)
        return;
    ZV::ResetPropertySetToDefaults(Settings.Get());
    // The default is no stamp: the patch must stop showing the one chosen before.
    SetActiveStampIndex(Settings->ActiveStampIndex);
}

// ---- Stamp choice ---------------------------------------------------------------------------------

std::shared_ptr<FQKStamp> UQKLiveStampTool::GetActiveStamp() const
{
    return Settings && StampLibrary ? StampLibrary->GetStamp(Settings->ActiveStampIndex) : nullptr;
}

// An index outside the library is turned into -1 instead of being refused: with 5 stamps, 0 to 4
// are kept, while 5 and -2 both clear the choice. The panel is notified after the value is final,
// and the patch's texture follows.
void UQKLiveStampTool::SetActiveStampIndex(int32 Index)
{
    if (!Settings || !StampLibrary)
        return;
    Settings->ActiveStampIndex = Index < -1 || Index >= StampLibrary->Num() ? -1 : Index;
    NotifyOfPropertyChangeByTool(Settings.Get());
    UpdateStampPreviewTexture();
}

void UQKLiveStampTool::UpdateStampPreviewTexture()
{
    if (!ROIPreviewMesh)
        return;
    const std::shared_ptr<FQKStamp> Stamp = GetActiveStamp();
    UTexture2D* Texture = nullptr;
    // The pixel count must match the dimensions exactly, since the copy below fills the new
    // texture from this array. The factors are widened to size_t before multiplying so that a
    // large image cannot overflow 32 bits.
    if (Stamp && StampPreviewMID && Stamp->Width > 0 && Stamp->Height > 0 &&
        Stamp->Pixels.size() == size_t(Stamp->Width) * size_t(Stamp->Height))
        Texture = UTexture2D::CreateTransient(Stamp->Width, Stamp->Height);
    if (!Texture)
    {
        // Without a usable stamp the override is removed, so the patch does not go on showing the
        // previous image.
        ROIPreviewMesh->ClearOverrideRenderMaterial();
        StampPreviewTexture = nullptr;
        return;
    }
    std::memcpy(Texture->GetPixels().data(), Stamp->Pixels.data(), Stamp->Pixels.size() * sizeof(FColor));
    Texture->UpdateResource();
    StampPreviewTexture = Texture;
    StampPreviewMID->SetTextureParameterValue(SourceTextureParamName, Texture);
    ROIPreviewMesh->SetOverrideRenderMaterial(StampPreviewMID.Get());
}

// ---- Placement and the patch preview ---------------------------------------------------------------

FInputRayHit UQKLiveStampTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    FPreviewMeshRayHit Hit;
    return FindPreviewHit(ClickPos.WorldRay, Hit) ? FInputRayHit(float(Hit.Distance)) : FInputRayHit();
}

// A miss returns before any field is written, so the earlier hit and its patch remain in place. On
// a hit the fields are set before the rebuild, which reads them.
bool UQKLiveStampTool::UpdateHitFromRay(const FRay& WorldRay)
{
    FPreviewMeshRayHit Hit;
    if (!FindPreviewHit(WorldRay, Hit))
        return false;
    HitPoint = Hit.WorldPosition;
    HitTriangleID = Hit.TriangleID;
    bHasHit = true;
    RebuildROIPreview();
    return true;
}

// Converts the world radius to the mesh's local space by dividing by the mean absolute axis scale.
// A radius of 50 with scale (1, 2, 3) gives a mean of 2 and a local radius of 25. Absolute values
// keep mirrored axes from cancelling out, a near-zero mean counts as 1 to avoid a huge quotient,
// and world radii below 1 are raised to 1.
double UQKLiveStampTool::GetLocalStampRadius() const
{
    const double WorldRadius = Settings ? std::max(double(Settings->StampRadius), 1.0) : 50.0;
    const FVector Scale = TargetTransform.GetScale3D();
    double MeanScale = (std::abs(Scale.X) + std::abs(Scale.Y) + std::abs(Scale.Z)) / 3.0;
    if (MeanScale < 1e-8)
        MeanScale = 1.0;
    return WorldRadius / MeanScale;
}

void UQKLiveStampTool::RebuildROIPreview()
{
    if (!PreviewMesh || !ROIPreviewMesh || HitTriangleID < 0)
        return;
    // The old patch is dropped first and the new one stored only on success, so after a failed
    // build ApplyStamp finds no patch and returns instead of painting at the former place.
    StampROI.reset();
    auto Region = std::make_shared<FQKStampROI>();
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh->GetMesh();
    bool bBuilt = false;
    if (Mesh && Mesh->IsTriangle(HitTriangleID))
    {
        const double Radius = GetLocalStampRadius();
        // The mesh, frame and radius are all in local space, while HitPoint is kept in world
        // space, hence the inverse transform.
        const FVector3d Center = TargetTransform.InverseTransformPosition(HitPoint);
        const FVector3d Normal = QK::GetTriangleNormalAtPoint(*Mesh, HitTriangleID, Center);
        const UE::Geometry::FFrame3d Frame =
            QK::MakeStampFrameAlignedToAxes(Center, Normal, Settings ? double(Settings->StampRotation) : 0.0);
        if (Radius > 0 && QK::BuildStampROIMesh(*Region, *Mesh, HitTriangleID, Frame, Radius))
        {
            // Lift the patch off the surface so it shows in front of the mesh it was cut from.
            UE::Geometry::FDynamicMesh3 Lifted = Region->Mesh;
            // The lift scales with the mesh: a bounds diagonal of 200 moves the patch by 0.2. It
            // is done on a copy, so the patch kept for ApplyStamp still lies on the surface.
            const double Lift = 0.001 * Mesh->GetBounds(true).DiagonalLength();
            for (int32 Vertex : Lifted.VertexIndicesItr())
            {
                // Normals come from the full mesh through this vertex map, because at the patch's
                // rim the cut-out triangles alone would give a normal that leaves out the
                // neighbours outside it.
                const int32 Source = Region->Submesh->RegionToTargetVertex[size_t(Vertex)];
                const FVector3d Moved = Lifted.GetVertex(Vertex) + UE::Geometry::FMeshNormals::ComputeVertexNormal(*Mesh, Source) * Lift;
                // A vertex whose normal yields a non-finite position keeps its unlifted place.
                if (std::isfinite(Moved.X) && std::isfinite(Moved.Y) && std::isfinite(Moved.Z))
                    Lifted.SetVertex(Vertex, Moved);
            }
            // The clip to the stamp's square affects only what is shown; StampROI keeps the
            // unclipped region.
            ROIPreviewMesh->UpdatePreview(QK::ClipToStampSquare(Lifted));
            bBuilt = true;
        }
    }
    if (bBuilt)
        StampROI = std::move(Region);
    else
        ROIPreviewMesh->UpdatePreview(UE::Geometry::FDynamicMesh3());
}

// ---- Paint surface ---------------------------------------------------------------------------------

void UQKLiveStampTool::BuildPaintSurface()
{
    InitializePreviewPaintSurface(
        PaintSurface, DirtyTileSize,
        LOCTEXT("MissingUVs2", "Could not build SurfaceCache for input mesh, so it is not paintable. Possibly no valid UVs?"));
}

// Clears the hit as well as the surface. With bHasHit false the radius and rotation watchers stay
// idle, and with the triangle at -1 RebuildROIPreview returns early, so no patch comes back until
// the next hit.
void UQKLiveStampTool::ReleasePaintSurface()
{
    StampROI.reset();
    PaintSurface.Reset();
    bHasHit = false;
    HitTriangleID = -1;
    if (ROIPreviewMesh)
        ROIPreviewMesh->UpdatePreview(UE::Geometry::FDynamicMesh3());
}

void UQKLiveStampTool::ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert)
{
    if (!IsPaintTextureReady())
        return;
    QK::WriteTexelColorsToPixels(Changes, PaintSurface, TexturePixels, TextureWidth, bTextureSRGB, bRevert);
    UpdateTextureFull();
}

// Writes segment by segment but uploads once after the loop, so the cost of the upload does not
// grow with the number of segments. bRevert is handed on to choose the direction of the change.
void UQKLiveStampTool::ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert)
{
    if (!IsPaintTextureReady())
        return;
    for (const std::span<const FQKTexelColorChange> Segment : Changes.GetSegments())
        QK::WriteTexelColorsToPixels(Segment, PaintSurface, TexturePixels, TextureWidth, bTextureSRGB, bRevert);
    UpdateTextureFull();
}

// ---- Apply Stamp -----------------------------------------------------------------------------------

void UQKLiveStampTool::ApplyStamp()
{
    // Every part used below is checked before the first pixel is written, so an early return
    // leaves the texture and the undo history untouched.
    if (!IsPaintTextureReady() || !PreviewMesh || !StampROI || !StampROI->Submesh || !PaintSurface.SurfaceCache ||
        !PaintSurface.TexelColors || !PaintSurface.DirtyTiles)
        return;
    const std::shared_ptr<FQKStamp> Stamp = GetActiveStamp();
    if (!Stamp || !StampROI->Mesh.HasAttributes() || !StampROI->Mesh.Attributes()->PrimaryUV() || Stamp->Width < 1 ||
        Stamp->Pixels.size() != size_t(Stamp->Width) * size_t(Stamp->Height))
        return;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh->GetMesh();
    if (!Mesh)
        return;

    const FVector3d Center = TargetTransform.InverseTransformPosition(HitPoint);
    std::vector<FQKTexelColorChange> Changes;
    const QK::FQKStampApplyTarget Destination{&PaintSurface, &TexturePixels, TextureWidth, bTextureSRGB};
    if (QK::ApplyLiveStampToSurface(*StampROI, *Mesh, Center, *Stamp, Destination, Changes))
        UploadDirtyTiles();
    // The marks are cleared whether or not anything was uploaded, so the next stamp starts from an
    // empty set. This has to follow UploadDirtyTiles, which reads them.
    std::fill(PaintSurface.DirtyTiles->Flags.begin(), PaintSurface.DirtyTiles->Flags.end(), std::uint8_t(0));
    // A stamp that changed no texel leaves no empty step in the undo history.
    if (Changes.empty())
        return;
    auto Change = std::make_unique<FTextureEditChange>();
    Change->Changes = FQKTexelChangeList(Changes);
    if (UInteractiveToolManager* Manager = GetToolManager())
        Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("ApplyStamp", "Apply Stamp"));
}

void UQKLiveStampTool::UploadDirtyTiles()
{
    // The rectangles have inclusive maxima, hence the + 1: MinX 64 and MaxX 127 make a width of
    // 64.
    PaintSurface.DirtyTiles->EnumerateMarkedRects(
        [&](const ZV::ImagePixelRect& Rect) { UpdateTextureRegion(Rect.MinX, Rect.MinY, Rect.MaxX - Rect.MinX + 1, Rect.MaxY - Rect.MinY + 1); },
        255);
}

#undef LOCTEXT_NAMESPACE
