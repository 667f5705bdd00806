// The texture paint tool's life: builder, set-up and shut-down, the paint surface, hover, the
// brush indicator, actions and the colour pick. The stroke itself is in
// QKRuntimeTexturePaintToolStroke.cpp.

#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include "Async/ParallelFor.h"
#include "BaseGizmos/BrushStampIndicator.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "PreviewMesh.h"
#include "Tools/QKToolTargets.h"
#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "UObject/Reflection.h"

#include <cmath>

// Runs the texture paint tool around the stroke: it loads settings and stamps, creates the brush
// indicator, and keeps the paint surface that the stroke code writes to. BuildPaintSurface starts
// a background task, and FinishPaintSurfaceBuild later installs its cache together with a linear
// colour for each cached texel. OnTick drives the rest in a fixed order: install a finished
// surface, sample the stroke, move the indicator, then apply the queued stamps. Shut-down and
// surface release wait for the task first, because it reads the preview mesh through plain
// pointers.
IMPLEMENT_ENUM(EQKTexturePaintBrushAreaType, "QelmarkAppCore", Connected, Volumetric)

BEGIN_OBJECT_CLASS(UQKRuntimeTexturePaintToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(PaintColor, CPF_Edit)
    OBJECT_PROPERTY(EraseColor, CPF_Edit)
    OBJECT_PROPERTY(Palette, CPF_Edit)
    OBJECT_PROPERTY(BrushSize, CPF_Edit)
    OBJECT_PROPERTY(Falloff, CPF_Edit)
    OBJECT_PROPERTY(Flow, CPF_Edit)
    OBJECT_PROPERTY(Lazyness, CPF_Edit)
    OBJECT_PROPERTY(Spacing, CPF_Edit)
    OBJECT_PROPERTY(AreaType, CPF_Edit)
    OBJECT_PROPERTY(ActiveStampIndex, CPF_Edit)
    OBJECT_PROPERTY(Rotation, CPF_Edit)
    OBJECT_PROPERTY(bIgnoreFalloff, CPF_Edit)
    OBJECT_PROPERTY(bAlignToStroke, CPF_Edit)
    OBJECT_PROPERTY(Alpha, CPF_Edit)
    OBJECT_PROPERTY(ChannelFilter, CPF_Edit)
    OBJECT_PROPERTY(bRestrictToUVIsland, CPF_Edit)
    OBJECT_PROPERTY(bRestrictToGroup, CPF_Edit)
    OBJECT_PROPERTY(bNearestFilter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKRuntimeTexturePaintTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(BrushIndicator)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKRuntimeTexturePaintToolBuilder, "QelmarkAppCore")
    OBJECT_PROPERTY(SourceMaterialPath)
    OBJECT_PROPERTY(InitialTextureSize)
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKRuntimeTexturePaintTool"

using UE::Geometry::FFrame3d;

namespace
{
const char* const IndicatorGizmoType = "QKRuntimeTexturePaintIndicatorGizmoType";
}

bool UQKRuntimeTexturePaintToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKRuntimeTexturePaintToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UQKRuntimeColorPaintTool::BuildOnSelectedMesh<UQKRuntimeTexturePaintTool>(SceneState, SourceMaterialPath, InitialTextureSize);
}

// The base Setup runs before the preview mesh is read for bounds and UVs further down. The
// settings must exist before the stamp library is scanned, because the stored stamp index is
// checked against the scan's result.
void UQKRuntimeTexturePaintTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Texture Paint"));
    UQKRuntimeBaseTextureEditTool::Setup();
    AddModifierInputBehaviors(this);
    Settings = CreateColorPaintSettings<UQKRuntimeTexturePaintToolSettings>();
    StampLibrary = std::make_shared<FQKStampLibrary>();
    StampLibrary->TypeFilter = EQKStampTypeFilter::All;
    QK::AddUserStampsFolder(StampLibrary->Folders);
    StampLibrary->Rescan();
    // A kept index may name a stamp that is gone from the folder since.
    if (Settings->ActiveStampIndex >= StampLibrary->Num())
        Settings->ActiveStampIndex = -1;

    // With no gizmo manager the tool still works: BrushIndicator stays null and OnTick skips it.
    // The gizmo is created with this tool as its owner, which is how Shutdown finds it again.
    if (UInteractiveGizmoManager* Gizmos = GetToolManager() ? GetToolManager()->GetPairedGizmoManager() : nullptr)
    {
        Gizmos->RegisterGizmoType(IndicatorGizmoType, NewObject<UBrushStampIndicatorBuilder>(this));
        BrushIndicator = Cast<UBrushStampIndicator>(Gizmos->CreateGizmo(IndicatorGizmoType, FString(), this));
        if (BrushIndicator)
        {
            BrushIndicator->LineThickness = 1.0f;
            BrushIndicator->bDrawIndicatorLines = true;
            BrushIndicator->bDrawSecondaryLines = true;
            BrushIndicator->bDrawRadiusCircle = true;
            BrushIndicator->LineColor = FLinearColor(0.9f, 0.4f, 0.4f, 1.0f);
        }
    }

    if (const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr)
    {
        const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh->GetBounds(true);
        TargetScale = TargetMesh ? TargetTransform.GetScale3D() : FVector(1, 1, 1);
        const FVector Extent = Bounds.Max - Bounds.Min;
        // Brush limits follow the object's size in the world, and absolute scales keep a mirrored
        // object from giving a negative size. A 100 x 100 x 100 box at scale 1 gives S = 300, so
        // the brush runs from 1 to 50 units.
        const double S = std::abs(TargetScale.X) * Extent.X + std::abs(TargetScale.Y) * Extent.Y + std::abs(TargetScale.Z) * Extent.Z;
        MinBrushSize = S / 300.0;
        MaxBrushSize = S / 6.0;
        if (!QK::MeshHasUVs(Mesh))
            ShowToolMessage(LOCTEXT("MissingUVs", "Mesh has no UVs, so it is not paintable. Generate UVs for it first."),
                            EToolMessageLevel::UserWarning);
    }
}

void UQKRuntimeTexturePaintTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (UInteractiveGizmoManager* Gizmos = GetToolManager() ? GetToolManager()->GetPairedGizmoManager() : nullptr)
    {
        Gizmos->DestroyAllGizmosByOwner(this);
        Gizmos->DeregisterGizmoType(IndicatorGizmoType);
    }
    BrushIndicator = nullptr;
    // The build task holds raw mesh and tree pointers, so it has to end before the base Shutdown
    // runs below. Its result is not wanted here, so the wait is enough and the half-owned cache is
    // simply dropped.
    if (PendingSurfaceBuild.IsValid())
        PendingSurfaceBuild.Wait();
    PendingSurfaceBuild = UE::Tasks::TTask<int32>();
    PendingSurfaceCache.reset();
    bInStroke = false;
    bAlignStampsToStroke = false;
    AlignAnchorState = -1;
    PendingStamps.clear();
    StrokeStamps.clear();
    AlignQueue.clear();
    StrokeAccumulator.reset();
    SurfaceCache.reset();
    TexelColors.reset();
    DirtyTiles.reset();
    StampLibrary.reset();
    UQKRuntimeColorPaintTool::Shutdown(ShutdownType);
}

// ---- Paint surface ------------------------------------------------------------------------------

void UQKRuntimeTexturePaintTool::BuildPaintSurface()
{
    // An earlier build is completed first, so that no more than one task is in flight and
    // PendingSurfaceCache belongs to the task in PendingSurfaceBuild.
    FinishPaintSurfaceBuild();
    DirtyTiles = std::make_shared<ZV::ImageTileMask>();
    DirtyTiles->Initialize(TextureWidth, TextureHeight, 64, 0);
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh)
        return;
    // The preview keeps its mesh and tree unchanged while the tool runs, and the build is waited for
    // before either goes.
    const UE::Geometry::FDynamicMeshAABBTree3* Tree = PreviewMesh->GetSpatial();
    // The cache is shared between this member and the task's lambda, so it lives until both let
    // go. Texture size and material filter are copied into the lambda, so later changes to the
    // members don't reach a running build.
    PendingSurfaceCache = std::make_shared<FQKSurfaceCache>();
    PendingSurfaceBuild = UE::Tasks::Launch(
        "QKSurfaceCacheBuild", [Cache = PendingSurfaceCache, Mesh, Tree, Width = TextureWidth, Height = TextureHeight,
                                Filter = GetPaintMaterialFilter()]() { return Cache->Build(*Mesh, Width, Height, 0, Filter, Tree); });
}

// Installs the result of the background build, blocking until it is there. OnTick calls this only
// once the task is complete and so doesn't stall, while an undo step or a new build may have to
// wait. With nothing pending it returns at once and leaves the present surface alone.
void UQKRuntimeTexturePaintTool::FinishPaintSurfaceBuild()
{
    if (!PendingSurfaceBuild.IsValid())
        return;
    const int32 Result = PendingSurfaceBuild.GetResult();
    PendingSurfaceBuild = UE::Tasks::TTask<int32>();
    std::shared_ptr<FQKSurfaceCache> Cache = std::move(PendingSurfaceCache);
    // A negative result means the build failed. The new cache is then dropped with the local
    // pointer and the user gets a warning.
    if (Result < 0 || TexturePixels.empty())
    {
        ShowToolMessage(LOCTEXT("MissingUVs2", "Could not build SurfaceCache for input mesh, so it is not paintable. Possibly no valid UVs?"),
                        EToolMessageLevel::UserWarning);
        return;
    }
    SurfaceCache = std::move(Cache);
    TexelColors = std::make_shared<ZV::unsafe_vector<ZV::Vector4f>>();
    TexelColors->resize(SurfaceCache->Texels.size());
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *TexelColors;
    const FQKSurfaceCache& Built = *SurfaceCache;
    // TexelColors runs parallel to the cache's Texels, so one index serves both. Each pass writes
    // only its own slot, which lets the loop run in parallel without a lock. The pixel lookup is
    // row by row: texel (3, 2) in a texture 1024 wide is pixel 2 * 1024 + 3 = 2051.
    ParallelFor(Built.NumTexels(), [&](int32 Index) {
        const FQKSurfaceTexel& Texel = Built.Texels[size_t(Index)];
        Colors[size_t(Index)] = QK::TexelToLinearVector(TexturePixels[size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X)], bTextureSRGB);
    });
}

void UQKRuntimeTexturePaintTool::ReleasePaintSurface()
{
    if (PendingSurfaceBuild.IsValid())
        PendingSurfaceBuild.Wait();
    PendingSurfaceBuild = UE::Tasks::TTask<int32>();
    PendingSurfaceCache.reset();
    // Cancelling writes the stroke's base colours back through SurfaceCache and TexelColors, so it
    // must come before those are released.
    if (bInStroke)
        CancelStroke();
    StrokeAccumulator.reset();
    PendingStamps.clear();
    StrokeStamps.clear();
    AlignQueue.clear();
    SurfaceCache.reset();
    TexelColors.reset();
    DirtyTiles.reset();
    HoverUV = FVector2f(-1, -1);
    HoverTriangleID = -1;
}

// ---- Hover, indicator, colour pick ----------------------------------------------------------------

FInputRayHit UQKRuntimeTexturePaintTool::BeginHoverSequenceHitTest(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    return FindPreviewHit(Ray.WorldRay, Hit) ? FInputRayHit(float(Hit.Distance)) : FInputRayHit();
}

bool UQKRuntimeTexturePaintTool::OnUpdateHover(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    // A miss still returns true and leaves the last brush frame and hover UV as they were.
    if (!FindPreviewHit(Ray.WorldRay, Hit))
        return true;
    BrushWorldFrame = FFrame3d(Hit.WorldPosition, Hit.WorldNormal);
    // Cleared before the lookup, so a hit on a triangle without UVs leaves -1 behind and not the
    // previous triangle's values. PickColorUnderCursor takes a negative UV as nothing to sample,
    // and OnClickPress takes a negative triangle as no island or group to restrict to.
    HoverUV = FVector2f(-1, -1);
    HoverTriangleID = -1;
    FVector2f UV;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh->GetMesh();
    if (Mesh && QK::FindHitUV(*Mesh, Hit.TriangleID, TargetTransform.InverseTransformPosition(Hit.WorldPosition), UV))
    {
        HoverUV = UV;
        HoverTriangleID = Hit.TriangleID;
    }
    return true;
}

void UQKRuntimeTexturePaintTool::OnEndHover()
{
    HoverUV = FVector2f(-1, -1);
    HoverTriangleID = -1;
}

// Gives the brush diameter in world units; callers halve it for a radius. The setting is squared,
// so low values change the size more finely. With limits 1 and 50, a BrushSize of 0.5 gives 1 +
// 0.25 * 49 = 13.25. An inverted range or absent settings give 0.
double UQKRuntimeTexturePaintTool::GetWorldBrushSize() const
{
    if (MinBrushSize > MaxBrushSize || !Settings)
        return 0.0;
    const float B = std::max(Settings->BrushSize, 0.0f);
    return MinBrushSize + double(B * B) * (MaxBrushSize - MinBrushSize);
}

// Converts the world diameter to the mesh's local space, where samples and spacing are measured.
// An uneven scale is averaged: scale (1, 2, 3) has mean 2, so a world size of 10 becomes 5. A mean
// near zero is replaced by 1 to avoid dividing by it.
double UQKRuntimeTexturePaintTool::GetBrushSize() const
{
    double MeanScale = (std::abs(TargetScale.X) + std::abs(TargetScale.Y) + std::abs(TargetScale.Z)) / 3.0;
    if (MeanScale < 1e-8)
        MeanScale = 1.0;
    return GetWorldBrushSize() / MeanScale;
}

void UQKRuntimeTexturePaintTool::OnTick(float DeltaTime)
{
    if (PendingSurfaceBuild.IsValid() && PendingSurfaceBuild.IsCompleted())
        FinishPaintSurfaceBuild();
    if (bInStroke)
    {
        StrokeTime += DeltaTime;
        const double L = Settings ? Settings->Lazyness * 0.01 : 0.0;
        const bool bLazy = Settings && Settings->Lazyness > 0;
        // A lazy stroke holds back its first sample for a moment: at Lazyness 50 the wait is 0.5 *
        // 0.15 = 0.075 seconds.
        if (!bLazy || StrokeTime >= L * 0.15)
        {
            FInputDeviceRay Used = CurrentDeviceRay;
            if (bLazy)
            {
                // K is the share of the way the brush moves toward the pointer in one tick. At
                // Lazyness 50, G = 0.5^4 = 0.0625 and K = 0.9375 * 0.05 + 0.0625, about 0.11. At
                // 100 it is still 0.05, so the brush keeps catching up.
                const double G = std::clamp(std::pow(1.0 - L, 4.0), 0.0, 1.0);
                const double K = (1.0 - G) * 0.05 + G;
                const FVector2D Smoothed = CurrentDeviceRay.ScreenPosition * K + LastUsedDeviceRay.ScreenPosition * (1.0 - K);
                // Within one pixel of the pointer the true ray is used, which ends the catching
                // up. A smoothed position needs the cached view to be turned back into a world
                // ray.
                if ((Smoothed - CurrentDeviceRay.ScreenPosition).SizeSquared() > 1.0 && CachedViewInfo.IsValid())
                    Used = FInputDeviceRay(CachedViewInfo.PixelToWorldRay(Smoothed), Smoothed);
            }
            SampleStroke(Used.ScreenPosition, Used.WorldRay);
            // Set after SampleStroke, which reads the old value to tell the stroke's first sample
            // from later ones.
            LastSampleTime = StrokeTime;
            LastUsedDeviceRay = Used;
        }
    }
    if (BrushIndicator)
    {
        BrushIndicator->bVisible = PreviewMesh != nullptr;
        BrushIndicator->Update(float(0.5 * GetWorldBrushSize()), FTransform(BrushWorldFrame.Rotation, BrushWorldFrame.Origin),
                               Settings ? 1.0f - Settings->Falloff * 0.01f : 0.5f);
    }
    // Flushing moves aligned stamps into PendingStamps, so it must come before ApplyPendingStamps
    // for them to be painted in this tick.
    if (bAlignStampsToStroke)
        FlushAlignQueue(false);
    ApplyPendingStamps();
}

void UQKRuntimeTexturePaintTool::SetActiveStampIndex(int32 Index)
{
    if (!Settings || !StampLibrary)
        return;
    // An index outside the library becomes -1, the same value Setup uses when the kept stamp is
    // gone.
    Settings->ActiveStampIndex = Index < -1 || Index >= StampLibrary->Num() ? -1 : Index;
    NotifyOfPropertyChangeByTool(Settings.Get());
}

void UQKRuntimeTexturePaintTool::PickColorUnderCursor(bool bErase)
{
    if (!Settings || !IsPaintTextureReady() || TexturePixels.empty() || HoverUV.X < 0 || HoverUV.Y < 0)
        return;
    FLinearColor Picked;
    // The colour is read from the CPU copy of the texture, which stamping also writes to, so paint
    // already laid down can be picked. The settings change only if the sampling succeeds.
    if (!QK::SamplePixels(TexturePixels, TextureWidth, TextureHeight, HoverUV, IsNearestFilter(), bTextureSRGB, Picked))
        return;
    (bErase ? Settings->EraseColor : Settings->PaintColor) = Picked;
    QK::AddRecentPaletteColor(Settings->Palette, Picked);
    NotifyOfPropertyChangeByTool(Settings.Get());
}

#undef LOCTEXT_NAMESPACE
