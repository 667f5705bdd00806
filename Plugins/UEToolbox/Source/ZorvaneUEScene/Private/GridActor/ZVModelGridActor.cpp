/*
 * Shows an actor's grid as a dynamic mesh that is rebuilt in the background. A change reported by
 * the grid component reaches OnGridComponentModified, which collects the materials and queues a
 * job; the job copies the cells, meshes the copy and hands the result to FinishPreviewBuild, which
 * passes it to UpdatePreviewMesh. Two flags, one for a running build and one for a wanted rebuild,
 * keep builds from overlapping. The preview component is created when the first mesh arrives and
 * destroyed when previews are turned off.
 */
#include "GridActor/ZVModelGridActor.h"

#include "Components/DynamicMeshComponent.h"
#include "Engine/Engine.h"
#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridComponent.h"
#include "Materials/MaterialRegistry.h"
#include "UObject/Reflection.h"
#include "ZVGridMeshSeams.h"
#include "ZVJobSubsystem.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneLog.h"

BEGIN_OBJECT_CLASS(AZVModelGridActor, "ZorvaneUEScene")
    OBJECT_PROPERTY(GridComponent, CPF_Edit | CPF_EditConst)
    OBJECT_PROPERTY(PreviewMeshComponent, CPF_Transient)
    OBJECT_PROPERTY(bEnablePreviewMesh, CPF_Edit)
    OBJECT_PROPERTY(PreviewMeshCollisionMode, CPF_Edit)
    OBJECT_FUNCTION(GetGrid)
    OBJECT_FUNCTION(GetGridComponent)
    OBJECT_FUNCTION(SetPreviewMeshCollisionMode)
END_OBJECT_CLASS()

namespace
{
constexpr const char* GridEditMaterialPath = "/ZorvaneUEToolbox/Materials/M_GridEditMaterial";
}

// Meshes into a local and moves it out at the end, so an exception on the way leaves OutMesh
// untouched.
void BuildGridPreviewMesh(const ZV::ModelGrid& Grid, std::shared_ptr<const FZVGridMaterialTable> Table, UE::Geometry::FDynamicMesh3& OutMesh)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(Grid, Mesh, true, true, std::move(Table), nullptr);
    WeldGridMeshSeams(Mesh);
    OutMesh = std::move(Mesh);
}

// Builds the mesh directly on the calling thread. The grid's lock is held for the copy alone, and
// meshing works on the snapshot. OutMaterials receives raw pointers, so the caller must keep the
// materials alive while using them.
void BuildGridPreviewMesh(const UZVModelGrid& Grid, const UZVGridMaterialSet* MaterialSet, UE::Geometry::FDynamicMesh3& OutMesh,
                          std::vector<UMaterialInterface*>& OutMaterials)
{
    auto Table = std::make_shared<FZVGridMaterialTable>();
    UZVGridMaterialSet::BuildMaterialTable(MaterialSet, *Table);
    // Has to be copied before Table is moved into the build below.
    OutMaterials = Table->Materials;
    ZV::ModelGrid Snapshot;
    Grid.ProcessGrid([&Snapshot](const ZV::ModelGrid& SourceGrid) { Snapshot.CopyFrom(SourceGrid); });
    BuildGridPreviewMesh(Snapshot, std::move(Table), OutMesh);
}

AZVModelGridActor::AZVModelGridActor()
{
    GridComponent = CreateDefaultSubobject<UZVModelGridComponent>(FName("GridComponent"));
    SetRootComponent(GridComponent);
    SubscribeToGridComponent();
}

UZVModelGrid* AZVModelGridActor::GetGrid() const
{
    return GridComponent ? GridComponent->GetGrid() : nullptr;
}

UZVModelGridComponent* AZVModelGridActor::GetGridComponent() const
{
    return GridComponent.Get();
}

UDynamicMeshComponent* AZVModelGridActor::GetPreviewMeshComponent() const
{
    return PreviewMeshComponent.Get();
}

// Without a preview component just the mode is stored; CreatePreviewMeshComponent applies it
// later.
void AZVModelGridActor::SetPreviewMeshCollisionMode(EModelGridMeshCollisionMode NewMode)
{
    if (NewMode == PreviewMeshCollisionMode)
    {
        return;
    }
    PreviewMeshCollisionMode = NewMode;
    if (PreviewMeshComponent)
    {
        UpdatePreviewMeshCollision();
        PreviewMeshComponent->UpdateCollision(true);
    }
}

void AZVModelGridActor::OnGridComponentModified(UZVModelGridComponent* Component, UZVModelGrid* Grid)
{
    UZVJobSubsystem* Jobs = GEngine ? GEngine->GetEngineSubsystem<UZVJobSubsystem>() : nullptr;
    // Leaves before either flag is touched, so a change that cannot be queued does not block later
    // builds.
    if (!Jobs || !Jobs->DefaultJobManager || !Component || !Grid)
    {
        return;
    }
    // One build at a time: edits made while it runs are gathered into one more build of the newest
    // cells when it completes, instead of a queue of builds that are stale before they start.
    if (bPreviewBuildInFlight)
    {
        // Three edits during one build set this flag three times, and FinishPreviewBuild still
        // starts a single further build.
        bPreviewRebuildWanted = true;
        return;
    }
    bPreviewBuildInFlight = true;
    bPreviewRebuildWanted = false;

    // The table is made here, on the game thread that owns the material set; the job holds the grid
    // and every material strongly, so neither can change or vanish under the worker.
    auto Table = std::make_shared<FZVGridMaterialTable>();
    UZVGridMaterialSet::BuildMaterialTable(Component->GetGridMaterials(), *Table);
    // These strong references travel with the completion step, because Result->Materials holds raw
    // pointers that are used there after the work has finished.
    std::vector<TObjectPtr<UMaterialInterface>> HeldMaterials(Table->Materials.begin(), Table->Materials.end());
    TObjectPtr<UZVModelGrid> GridRef = Grid;
    auto Result = std::make_shared<FZVGridPreviewResult>();
    Result->Materials = Table->Materials;
    TWeakObjectPtr<AZVModelGridActor> WeakThis = this;
    auto Work = [WeakThis, GridRef, Table, Result]() {
        // The actor went away before the job started, so there is nobody to mesh for.
        if (!WeakThis.IsValid())
        {
            return true;
        }
        // The lock is held only for the copy: the game thread's edits never wait for the meshing.
        ZV::ModelGrid Snapshot;
        GridRef->ProcessGrid([&Snapshot](const ZV::ModelGrid& SourceGrid) { Snapshot.CopyFrom(SourceGrid); });
        try
        {
            BuildGridPreviewMesh(Snapshot, Table, Result->Mesh);
            // An exception skips this line, and FinishPreviewBuild checks the flag before it takes
            // the mesh, so a failed build leaves the shown preview in place.
            Result->bBuilt = true;
        }
        catch (const std::exception& Error)
        {
            UE_LOG(LogZorvane, Error, "[AZVModelGridActor] The grid preview could not be built: %s", Error.what());
        }
        return true;
    };
    auto Complete = [WeakThis, Result, HeldMaterials = std::move(HeldMaterials)]() {
        if (AZVModelGridActor* Actor = WeakThis.Get())
        {
            Actor->FinishPreviewBuild(*Result);
        }
    };
    Jobs->DefaultJobManager->QueueWorkJob(this, this, std::move(Work), std::move(Complete), true);
}

// Ends a build and either shows its mesh or starts the next one. A failed build also has to come
// through here, since the in-flight flag is cleared nowhere else in this code.
void AZVModelGridActor::FinishPreviewBuild(FZVGridPreviewResult& Result)
{
    // Must come before the call to OnGridComponentModified below, which would otherwise see a
    // running build, set the wanted flag again and queue nothing.
    bPreviewBuildInFlight = false;
    if (bPreviewRebuildWanted && GridComponent)
    {
        // The cells changed while this build ran: its mesh is already stale, the next one follows.
        OnGridComponentModified(GridComponent, GridComponent->GetGrid());
        // With nothing on screen yet, an outdated mesh is shown until the next build arrives; an
        // existing preview is left alone.
        if (Result.bBuilt && !PreviewMeshComponent)
        {
            UpdatePreviewMesh(std::move(Result.Mesh), Result.Materials);
        }
        return;
    }
    if (Result.bBuilt)
    {
        UpdatePreviewMesh(std::move(Result.Mesh), Result.Materials);
    }
}

// Takes the mesh over and shows it, creating the component if needed. Materials are set first,
// then the geometry, then the collision. Without a world the mesh is dropped.
void AZVModelGridActor::UpdatePreviewMesh(UE::Geometry::FDynamicMesh3&& Mesh, const std::vector<UMaterialInterface*>& Materials)
{
    if (!GetWorld())
    {
        return;
    }
    // Previews may have been switched off while the build ran; the mesh is then discarded and a
    // leftover component removed.
    if (!bEnablePreviewMesh)
    {
        if (PreviewMeshComponent)
        {
            UpdatePreviewMeshState();
        }
        return;
    }
    if (!PreviewMeshComponent)
    {
        CreatePreviewMeshComponent();
    }
    // A grid without a material table gets the edit material in slot 0, or the engine's default
    // surface material if that cannot be loaded.
    if (Materials.empty())
    {
        UMaterialInterface* EditMaterial = LoadObject<UMaterialInterface>(nullptr, GridEditMaterialPath);
        PreviewMeshComponent->SetMaterial(0, EditMaterial ? EditMaterial : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
    }
    else
    {
        PreviewMeshComponent->ConfigureMaterialSet(Materials);
    }
    // Runs after the table's materials are set, so that the component's own overrides win.
    ApplyComponentMaterialsToPreview();
    PreviewMeshComponent->EditMesh([&Mesh](UE::Geometry::FDynamicMesh3& Target) { Target = std::move(Mesh); },
                                   EDynamicMeshComponentRenderUpdateMode::FullUpdate);
    // The mesh has been moved from; clearing it gives the caller a defined, empty mesh.
    Mesh.Clear();
    // Collision is derived from the mesh, so it is updated after the new geometry is in place.
    PreviewMeshComponent->UpdateCollision(true);
}

// The material is remembered even when no preview exists, and CreatePreviewMeshComponent applies
// it later. Null removes the override.
void AZVModelGridActor::SetPreviewOverrideRenderMaterial(UMaterialInterface* Material)
{
    PreviewOverrideRenderMaterial = Material;
    if (!PreviewMeshComponent)
    {
        return;
    }
    if (Material)
    {
        PreviewMeshComponent->SetOverrideRenderMaterial(Material);
    }
    else
    {
        PreviewMeshComponent->ClearOverrideRenderMaterial();
    }
}

void AZVModelGridActor::ApplyComponentMaterialsToPreview()
{
    if (!PreviewMeshComponent || !GridComponent)
    {
        return;
    }
    for (int32 Slot = 0; Slot < GridComponent->GetNumMaterials(); ++Slot)
    {
        // An empty slot keeps the material already set: overrides of null and M change slot 1 and
        // leave slot 0 as it was.
        if (UMaterialInterface* Material = GridComponent->GetMaterial(Slot))
        {
            PreviewMeshComponent->SetMaterial(Slot, Material);
        }
    }
}

// Brings the component in line with bEnablePreviewMesh. Turning previews on merely requests a
// build, and the component appears when that build completes; turning them off destroys the
// component at once.
void AZVModelGridActor::UpdatePreviewMeshState()
{
    if (bEnablePreviewMesh && !PreviewMeshComponent && GridComponent)
    {
        OnGridComponentModified(GridComponent, GridComponent->GetGrid());
    }
    else if (!bEnablePreviewMesh && PreviewMeshComponent)
    {
        DestroyPreviewMeshComponent();
    }
}

// Sets the fields without rebuilding anything. Callers with a visible mesh follow it with
// UpdateCollision, as SetPreviewMeshCollisionMode and UpdatePreviewMesh do.
void AZVModelGridActor::UpdatePreviewMeshCollision()
{
    if (!PreviewMeshComponent)
    {
        return;
    }
    const bool bComplex = PreviewMeshCollisionMode == EModelGridMeshCollisionMode::ComplexAsSimple;
    PreviewMeshComponent->CollisionType = bComplex ? CTF_UseComplexAsSimple : CTF_UseDefault;
    PreviewMeshComponent->bEnableComplexCollision = bComplex;
}

void AZVModelGridActor::PostLoad()
{
    Super::PostLoad();
    // A load can leave the component null, and the actor needs it as root and as the source of
    // grid changes.
    if (!GridComponent)
    {
        GridComponent = NewObject<UZVModelGridComponent>(this, FName("GridComponent"));
        SetRootComponent(GridComponent);
    }
    SubscribeToGridComponent();
}

void AZVModelGridActor::SubscribeToGridComponent()
{
    // Both the constructor and PostLoad come here; the check prevents a second binding, which
    // would report each change twice.
    if (GridComponent && !GridComponent->OnComponentGridModified.IsBoundToObject(this))
    {
        GridComponentHandle = GridComponent->OnComponentGridModified.AddUObject(this, &AZVModelGridActor::OnGridComponentModified);
    }
}

void AZVModelGridActor::CreatePreviewMeshComponent()
{
    UDynamicMeshComponent* Preview = NewObject<UDynamicMeshComponent>(this, FName("TransientDynamicMesh"));
    // Keeps the preview out of undo history and saved data, as it can be rebuilt from the cells.
    Preview->ClearFlags(RF_Transactional);
    Preview->SetFlags(RF_Transient);
    Preview->SetMobility(EComponentMobility::Movable);
    Preview->SetGenerateOverlapEvents(false);
    Preview->SetCollisionProfileName(FName("BlockAll"));
    // Assigned before UpdatePreviewMeshCollision is called, because that method returns early
    // while the member is null.
    PreviewMeshComponent = Preview;
    if (PreviewOverrideRenderMaterial)
    {
        Preview->SetOverrideRenderMaterial(PreviewOverrideRenderMaterial.Get());
    }
    UpdatePreviewMeshCollision();
    Preview->SetTangentsType(EDynamicMeshComponentTangentsMode::AutoCalculated);
    // Attached to the root so that the preview follows the actor's transform.
    Preview->AttachToComponent(GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
    Preview->RegisterComponent();
}

// The component must exist; UpdatePreviewMeshState checks this before calling. Clearing the
// pointer lets UpdatePreviewMesh create a new component later.
void AZVModelGridActor::DestroyPreviewMeshComponent()
{
    PreviewMeshComponent->UnregisterComponent();
    PreviewMeshComponent->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
    PreviewMeshComponent->DestroyComponent();
    PreviewMeshComponent = nullptr;
}
