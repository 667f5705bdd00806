// The feature eraser's set-up, fill-region rebuild, previews, selection ring commands and accept.
// The infill request and its compositing are in QKFeatureEraserToolInfill.cpp.

#include "Tools/FeatureEraser/QKFeatureEraserTool.h"

#include "Changes/MeshReplacementChange.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/Texture2D.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "PreviewMesh.h"
#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cstring>

// Replaces the selected triangles of one mesh object with a smooth fill, leaving the object's mesh
// and material unchanged until accept. Setup copies the selection and hides the object behind a
// preview. RebuildFillRegion drops the old result and starts a worker build; OnTick hands the
// finished build to TakeFillRegion, which stores FillMesh and paints its UV island into
// WorkingTexture. The infill step later overwrites WorkingTexture with its composited picture.
// Shutdown commits FillMesh and WorkingTexture as one undo transaction or drops them, then shows
// the object again.
#define LOCTEXT_NAMESPACE "UQKFeatureEraserTool"

using namespace UE::Geometry;

// The panel's model drop-down refers to these entries by number in this order, with SD2 as 0 and
// LocalKlein as 6, so a reordering here has to be matched there.
IMPLEMENT_ENUM(EQKFeatureEraserInfillModel, "QelmarkAppCore", SD2, Flux, FalQwen, FalNanoBanana, FalBria, FalFluxProFill, LocalKlein)

BEGIN_OBJECT_CLASS(UQKFeatureEraserToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(FillSmoothness, CPF_Edit)
    OBJECT_PROPERTY(FillDensity, CPF_Edit)
    OBJECT_PROPERTY(NormalSmoothingRounds, CPF_Edit)
    OBJECT_PROPERTY(UVDensityScale, CPF_Edit)
    OBJECT_PROPERTY(IslandMargin, CPF_Edit)
    OBJECT_PROPERTY(InfillModel, CPF_Edit)
    OBJECT_PROPERTY(PromptText, CPF_Edit)
    OBJECT_PROPERTY(ContextRadiusScale, CPF_Edit)
    OBJECT_PROPERTY(MaskExpansion, CPF_Edit)
    OBJECT_PROPERTY(TextureBleedDistance, CPF_Edit)
    OBJECT_PROPERTY(bToneMatchInfill, CPF_Edit)
    OBJECT_PROPERTY(bShowExpMapPreview, CPF_Edit)
    OBJECT_PROPERTY(DebugImageFolder, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKFeatureEraserTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(PreviewMesh)
    OBJECT_PROPERTY(IslandPreviewTexture)
    OBJECT_PROPERTY(IslandPreviewMID)
    OBJECT_PROPERTY(ExpMapPreviewMesh)
    OBJECT_PROPERTY(ExpMapCheckerMaterial)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKFeatureEraserToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
constexpr const char* CheckerMaterialPath = "/Game/RuntimeToolsFrameworkMaterials/M_Checker.M_Checker";

// The preview's component exists only once CreateInWorld has run, so the configuring call has to
// follow it. The preview starts hidden, and the caller decides when it appears.
UPreviewMesh* MakeHiddenPreview(UObject* Owner, UWorld* World, const FTransform& Transform)
{
    UPreviewMesh* Preview = NewObject<UPreviewMesh>(Owner);
    Preview->CreateInWorld(World, Transform);
    ConfigurePreviewMeshComponent(Preview, false, false, false);
    Preview->SetVisible(false);
    return Preview;
}

// Takes the member by reference so that it is null afterwards and a second call does nothing. A
// null preview is accepted, which covers a tool whose Setup returned early.
void DestroyPreview(TObjectPtr<UPreviewMesh>& Preview)
{
    if (Preview)
        Preview->Disconnect();
    Preview = nullptr;
}
} // namespace

UQKFeatureEraserTool::UQKFeatureEraserTool() { SetToolDisplayName(LOCTEXT("ToolName", "Feature Eraser")); }

UQKFeatureEraserTool::~UQKFeatureEraserTool() = default;

void UQKFeatureEraserTool::Setup()
{
    UInteractiveTool::Setup();
    // Without a target nothing is created, so Settings and both previews stay null. That is why
    // the other methods test them before use.
    if (!TargetMeshSO)
        return;
    Settings = NewObject<UQKFeatureEraserToolSettings>(this);
    // Restored before the watchers are registered and before the first build, so that build
    // already runs with the saved values.
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // The generic parameter lets one lambda serve both the float and the int32 watchers; the new
    // value is ignored because StartRebuildTask reads the settings afresh.
    const auto Rebuild = [this](auto) { RebuildFillRegion(); };
    Settings->WatchProperty<float>(Settings->FillSmoothness, Rebuild);
    Settings->WatchProperty<float>(Settings->FillDensity, Rebuild);
    Settings->WatchProperty<int32>(Settings->NormalSmoothingRounds, Rebuild);
    Settings->WatchProperty<float>(Settings->UVDensityScale, Rebuild);
    Settings->WatchProperty<float>(Settings->IslandMargin, Rebuild);
    // These two settings affect only how a stored answer is blended, so they skip the mesh
    // rebuild. Before the first answer ApplyInfillResult returns at once.
    const auto Recomposite = [this](auto) { ApplyInfillResult(); };
    Settings->WatchProperty<int32>(Settings->TextureBleedDistance, Recomposite);
    Settings->WatchProperty<bool>(Settings->bToneMatchInfill, Recomposite);

    const FTransform Transform = TargetMeshSO->GetTransform();
    // Both previews take the object's transform once, here, and so line up with it as it stood
    // when the tool started.
    ExpMapPreviewMesh = MakeHiddenPreview(this, TargetWorld.Get(), Transform);
    ExpMapCheckerMaterial = LoadObject<UMaterialInterface>(nullptr, CheckerMaterialPath);
    Settings->WatchProperty<bool>(Settings->bShowExpMapPreview, [this](bool) { UpdateExpMapPreview(); });

    PreviewMesh = MakeHiddenPreview(this, TargetWorld.Get(), Transform);
    if (UDynamicMeshComponent* Component = PreviewMesh->GetRootComponent())
        Component->SetCustomPrimitiveDataFloat(0, 1.0f);
    PreviewMesh->SetVisible(true);
    // Hidden because the preview occupies the same place; Shutdown makes it visible again on both
    // accept and cancel.
    TargetMeshSO->SetVisible(false);

    // The object's own mesh stands in until the first build arrives, so nothing blinks out.
    TargetMeshSO->ProcessMesh([this](const FDynamicMesh3& Mesh) { PreviewMesh->UpdatePreview(&Mesh); });
    // No working texture exists yet, so this call gives the preview the object's own materials.
    UpdatePreviewMaterials();

    TargetMeshSO->GetSelectedTriangles(EraseSelection);
    // Sorted so that the selection has one fixed order; ChangeSelectionByOneRing later compares
    // whole vectors, where the same triangles in another order would count as a change.
    std::sort(EraseSelection.begin(), EraseSelection.end());
    RebuildFillRegion();
    GetToolManager()->DisplayMessage(LOCTEXT("StartupMessage", "Feature Eraser: the selected region was deleted, hole-filled, flattened "
                                                               "into a new UV island, and the island's texture space painted orange."),
                                     EToolMessageLevel::UserNotification);
}

// Slot 0 is the one material whose base colour is painted, previewed and committed. The result is
// null when there is no target, no material set, an empty set or an empty first slot, and callers
// must handle that.
UZVMaterial* UQKFeatureEraserTool::GetFirstMaterial() const
{
    UZVMaterialSet* Set = TargetMeshSO ? TargetMeshSO->GetMaterialSet() : nullptr;
    return Set && !Set->Materials.empty() ? Set->Materials[0].Get() : nullptr;
}

void UQKFeatureEraserTool::RebuildFillRegion()
{
    // The old result no longer matches the settings or selection, so it is dropped before the new
    // build starts. With bCanAccept false, an accept that arrives before the build lands commits
    // nothing. The preview keeps showing the previous mesh meanwhile.
    WorkingTexture = FImage();
    bWorkingTextureDirty = false;
    bCanAccept = false;
    FillMesh = nullptr;
    FillTriangles.clear();
    if (!TargetMeshSO)
        return;
    // While a build runs (a slider being dragged), only the latest request is started after it.
    if (bRebuildPending)
    {
        // Only a flag is kept, not the settings. If a slider passes 0.2, 0.5 and 0.8 while the 0.2
        // build runs, the last two both set this flag, and OnTick then starts a single build that
        // reads 0.8.
        bRebuildQueued = true;
        return;
    }
    StartRebuildTask();
}

void UQKFeatureEraserTool::StartRebuildTask()
{
    UZVMaterial* Material = GetFirstMaterial();
    // A material without a base colour image is treated as 512 by 512. TakeFillRegion uses the
    // same fallback, and the two must agree, or the island would be built for one texture size and
    // painted at another.
    const bool bHasImage = Material && Material->BaseColorImage.SizeX > 0 && Material->BaseColorImage.SizeY > 0;
    const int32 W = bHasImage ? Material->BaseColorImage.SizeX : 512;
    const int32 H = bHasImage ? Material->BaseColorImage.SizeY : 512;

    QK::FeatureEraser::FFillRegionOptions Options;
    if (Settings)
    {
        Options.FillSmoothness = Settings->FillSmoothness;
        Options.FillDensity = Settings->FillDensity;
        Options.NormalSmoothingRounds = Settings->NormalSmoothingRounds;
        Options.UVDensityScale = Settings->UVDensityScale;
        Options.IslandMargin = Settings->IslandMargin;
    }
    auto Source = std::make_shared<FDynamicMesh3>();
    // The mesh is copied inside the callback, on the calling thread, so the worker never reads the
    // scene object.
    TargetMeshSO->ProcessMesh([&](const FDynamicMesh3& Mesh) { *Source = Mesh; });
    // The smooth fill of a large region takes seconds: it runs on a worker with its own copies.
    RebuildTask = UE::Tasks::Launch("FeatureEraserFillRegion", [Source, Erase = EraseSelection, Options, W, H]() {
        return QK::FeatureEraser::BuildFillRegion(*Source, Erase, Options, W, H);
    });
    // Stays set until OnTick collects the result, which keeps a second build from replacing
    // RebuildTask while this one runs.
    bRebuildPending = true;
}

void UQKFeatureEraserTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Polling keeps the tool responsive: GetResult is reached only after completion, so it does
    // not block the frame.
    if (!bRebuildPending || !RebuildTask.IsCompleted())
        return;
    bRebuildPending = false;
    if (bRebuildQueued)
    {
        bRebuildQueued = false;
        // The finished result belongs to outdated settings or an outdated selection, so it is
        // discarded unread and the build is started again with the current ones.
        RebuildTask = {};
        StartRebuildTask();
        return;
    }
    QK::FeatureEraser::FFillRegionResult Result = RebuildTask.GetResult();
    RebuildTask = {};
    TakeFillRegion(std::move(Result));
}

// Receives a build that no later request has superseded. RebuildFillRegion has already cleared
// FillMesh, WorkingTexture and bCanAccept, so any of them not set here stays empty.
void UQKFeatureEraserTool::TakeFillRegion(QK::FeatureEraser::FFillRegionResult&& Result)
{
    if (EraseSelection.empty())
    {
        // Nothing to erase: show the object as it is, but there is nothing to accept.
        if (PreviewMesh && Result.Mesh)
            PreviewMesh->UpdatePreview(Result.Mesh.get());
        UpdatePreviewMaterials();
        return;
    }
    IslandFrame = Result.IslandFrame;
    UZVMaterial* Material = GetFirstMaterial();
    // Painting needs a material, a flattened island and a valid place for it in UV space. If one
    // is missing, the new mesh can still be accepted and the material is left alone.
    if (Material && Result.bFlattened && Result.PlacedBounds.IsValid())
    {
        const bool bHasImage = Material->BaseColorImage.SizeX > 0 && Material->BaseColorImage.SizeY > 0;
        // Paints into a separate image, leaving the material's own picture as it was for cancel
        // and for undo. It reads Result.FillTriangles, so it has to come before the move below.
        WorkingTexture = QK::FeatureEraser::PaintIslandOrange(Material->BaseColorImage, bHasImage ? Material->BaseColorImage.SizeX : 512,
                                                              bHasImage ? Material->BaseColorImage.SizeY : 512, *Result.Mesh,
                                                              Result.FillTriangles);
        bWorkingTextureDirty = true;
    }
    FillMesh = Result.Mesh;
    FillTriangles = std::move(Result.FillTriangles);
    if (PreviewMesh)
        PreviewMesh->UpdatePreview(FillMesh.get());
    UpdatePreviewMaterials();
    bCanAccept = FillMesh != nullptr;
}

// Grows or shrinks the stored selection, not the object's own element selection, and always works
// from the object's unedited mesh, whose triangle ids the selection uses.
void UQKFeatureEraserTool::ChangeSelectionByOneRing(bool bGrow)
{
    if (!TargetMeshSO || EraseSelection.empty())
        return;
    std::vector<int32> Changed;
    TargetMeshSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        Changed = QK::FeatureEraser::ChangeSelectionByOneRing(Mesh, EraseSelection, bGrow);
    });
    // An unchanged selection returns here, which saves a build and keeps the current fill and any
    // infill painted into WorkingTexture.
    if (Changed == EraseSelection)
        return;
    EraseSelection = std::move(Changed);
    RebuildFillRegion();
}

void UQKFeatureEraserTool::UpdatePreviewMaterials()
{
    if (!PreviewMesh)
        return;
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    // The scene subsystem hands out derived instances that have to be given back, so the previous
    // one is released before the pointer is cleared.
    if (IslandPreviewMID && Scene)
        Scene->ReleaseDerivedMaterialInstance(IslandPreviewMID.Get());
    IslandPreviewMID = nullptr;
    IslandPreviewTexture = nullptr;

    std::vector<UMaterialInterface*> Materials;
    UZVMaterialSet* Set = TargetMeshSO ? TargetMeshSO->GetMaterialSet() : nullptr;
    if (Set && Scene)
        for (size_t Slot = 0; Slot < Set->Materials.size(); ++Slot)
        {
            UZVMaterial* Material = Set->Materials[Slot].Get();
            // An empty slot still adds a null entry, because the mesh's material ids index this
            // list and skipping one would shift the later slots.
            UMaterialInterface* Use = Material ? Scene->FindOrCreateMaterialInstance(Material) : nullptr;
            if (Slot == 0 && Material && bWorkingTextureDirty && WorkingTexture.IsDataValid() && WorkingTexture.GetNumPixels() > 0)
            {
                IslandPreviewTexture = UTexture2D::CreateTransient(WorkingTexture.SizeX, WorkingTexture.SizeY);
                if (IslandPreviewTexture)
                {
                    // Copies four bytes per pixel, so WorkingTexture has to be in a four-byte
                    // format such as BGRA8. A 512 by 512 picture is 1,048,576 bytes.
                    std::memcpy(IslandPreviewTexture->GetPixels().data(), WorkingTexture.RawData.data(),
                                size_t(WorkingTexture.SizeX) * size_t(WorkingTexture.SizeY) * 4);
                    // Pixels written on the CPU side reach the renderer only through this call, so
                    // it follows the copy.
                    IslandPreviewTexture->UpdateResource();
                    // A derived instance carries the preview picture, so the shared instance,
                    // which other objects may use, keeps its own base colour. If creation fails,
                    // the slot falls back to that shared instance.
                    IslandPreviewMID = Scene->CreateDerivedMaterialInstance(Material);
                    if (IslandPreviewMID)
                    {
                        IslandPreviewMID->SetTextureParameterValue(FName("BaseColor"), IslandPreviewTexture.Get());
                        Use = IslandPreviewMID.Get();
                    }
                }
            }
            Materials.push_back(Use);
        }
    // none_of is also true for an empty list, so an object without a material set gets the
    // fallback material as well.
    if (std::none_of(Materials.begin(), Materials.end(), [](UMaterialInterface* M) { return M != nullptr; }))
        Materials = {ZV::GetSceneSelectedMaterial()};
    PreviewMesh->SetMaterials(Materials);
}

void UQKFeatureEraserTool::UpdateExpMapPreview()
{
    if (!ExpMapPreviewMesh)
        return;
    // The patch comes from the infill step, so until GenerateInfill has produced one, turning the
    // setting on shows nothing.
    const bool bShow = Settings && Settings->bShowExpMapPreview && ContextPatchMesh && ContextPatchMesh->TriangleCount() > 0;
    if (bShow)
    {
        ExpMapPreviewMesh->UpdatePreview(ContextPatchMesh.get());
        if (ExpMapCheckerMaterial)
            ExpMapPreviewMesh->SetMaterial(ExpMapCheckerMaterial.Get());
    }
    ExpMapPreviewMesh->SetVisible(bShow);
}

void UQKFeatureEraserTool::ShowPreview()
{
    if (PreviewMesh)
        PreviewMesh->SetVisible(true);
    if (TargetMeshSO)
        TargetMeshSO->SetVisible(false);
}

// Dereferences TargetMeshSO and FillMesh without testing them; Shutdown checks both, together with
// bCanAccept, before calling. The selection, mesh and image changes share one transaction and are
// undone together.
void UQKFeatureEraserTool::CommitAccept()
{
    BeginUndoTransaction(LOCTEXT("FeatureErase", "Feature Eraser"));
    // Compacting renumbers triangles and vertices, so the ids in FillTriangles no longer fit
    // FillMesh after this line.
    FillMesh->CompactInPlace();
    // The selected ids refer to the old mesh, so the selection is cleared while that mesh is still
    // in place.
    if (TargetMeshSO->HasElementSelection())
        if (std::unique_ptr<FToolCommandChange> Cleared = TargetMeshSO->ClearElementSelection())
            AppendUndoChange(TargetMeshSO.Get(), std::move(Cleared), LOCTEXT("ClearSelection", "Clear Selection"), false);
    std::shared_ptr<FDynamicMesh3> Before, After;
    TargetMeshSO->EditMesh([&](FDynamicMesh3& Mesh) {
        // The undo record keeps full copies from both sides of the edit, so undo and redo replace
        // the whole mesh and do not depend on FillMesh, which Shutdown releases.
        Before = std::make_shared<FDynamicMesh3>(Mesh);
        Mesh = *FillMesh;
        After = std::make_shared<FDynamicMesh3>(Mesh);
    });
    AppendUndoChange(TargetMeshSO->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                     LOCTEXT("FeatureErase", "Feature Eraser"), true);
    UZVMaterial* Material = GetFirstMaterial();
    if (Material && bWorkingTextureDirty && WorkingTexture.IsDataValid())
    {
        auto Change = std::make_unique<FQKFeatureEraser_BaseColorChange>();
        // The old image is moved out, not copied, because the material receives a new one two
        // lines below. WorkingTexture is copied twice, so the undo record and the material each
        // own their pixels.
        Change->Before = std::move(Material->BaseColorImage);
        Change->After = WorkingTexture;
        Material->BaseColorImage = WorkingTexture;
        if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
            Scene->UpdateMaterialInstance(Material);
        AppendUndoChange(Material, std::move(Change), LOCTEXT("PaintIsland", "Paint Island"), true);
    }
    EndUndoTransaction();
}

void UQKFeatureEraserTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Set first, so an infill answer that arrives later is dropped by OnInfillResult.
    bShutDown = true;
    bRebuildPending = false; // a build still running finishes on its own copies, unread
    bRebuildQueued = false;
    RebuildTask = {};
    if (Settings)
        Settings->SaveProperties(this);
    // The commit has to come before the releases below, because it still needs FillMesh. Any other
    // shutdown type, or an accept without a finished build, leaves the object's mesh and material
    // as they were.
    if (ShutdownType == EToolShutdownType::Accept && bCanAccept && TargetMeshSO && FillMesh)
        CommitAccept();
    if (IslandPreviewMID)
        if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
            Scene->ReleaseDerivedMaterialInstance(IslandPreviewMID.Get());
    IslandPreviewMID = nullptr;
    IslandPreviewTexture = nullptr;
    DestroyPreview(PreviewMesh);
    DestroyPreview(ExpMapPreviewMesh);
    ContextPatchMesh = nullptr;
    FillMesh = nullptr;
    if (TargetMeshSO)
        TargetMeshSO->SetVisible(true);
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKFeatureEraserTool::ResetSettingsToDefaults() { ZV::ResetPropertySetToDefaults(Settings.Get()); }

// The tool needs exactly one mesh object with a selection on it, because Setup takes the triangles
// to erase from that selection.
bool UQKFeatureEraserToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    UDynamicMeshSO* Target = QK::GetSingleSelectedMeshSO();
    return Target && Target->HasElementSelection();
}

FText UQKFeatureEraserToolBuilder::GetStartRequirement() const
{
    return LOCTEXT("NeedsTriangleSelection", "select the triangles to erase on one mesh object first (with Select)");
}

UInteractiveTool* UQKFeatureEraserToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKFeatureEraserTool>(SceneState.ToolManager);
    // World and target are assigned before the tool is returned, because Setup reads both and
    // stops early without a target.
    Tool->TargetWorld = SceneState.World;
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

#undef LOCTEXT_NAMESPACE
