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

void BuildGridPreviewMesh(const UZVModelGrid& Grid, const UZVGridMaterialSet* MaterialSet, UE::Geometry::FDynamicMesh3& OutMesh,
                          std::vector<UMaterialInterface*>& OutMaterials)
{
    auto Table = std::make_shared<FZVGridMaterialTable>();
    UZVGridMaterialSet::BuildMaterialTable(MaterialSet, *Table);
    OutMaterials = Table->Materials;
    UE::Geometry::FDynamicMesh3 Mesh;
    Grid.ProcessGrid([&Mesh, &Table](const ZV::ModelGrid& SourceGrid) {
        ConvertModelGridToDynamicMesh(SourceGrid, Mesh, true, true, Table, nullptr);
    });
    WeldGridMeshSeams(Mesh);
    OutMesh = std::move(Mesh);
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
    if (!Jobs || !Jobs->DefaultJobManager || !Component || !Grid)
    {
        return;
    }
    // Strong references keep the grid and its materials whole while the worker reads them; the weak
    // one lets a destroyed actor skip the work and the completion.
    TObjectPtr<UZVModelGrid> GridRef = Grid;
    TObjectPtr<UZVGridMaterialSet> Materials = Component->GetGridMaterials();
    auto Result = std::make_shared<FZVGridPreviewResult>();
    TWeakObjectPtr<AZVModelGridActor> WeakThis = this;
    auto Work = [WeakThis, GridRef, Materials, Result]() {
        if (WeakThis.IsValid())
        {
            BuildGridPreviewMesh(*GridRef, Materials.Get(), Result->Mesh, Result->Materials);
        }
        return true;
    };
    auto Complete = [WeakThis, Result]() {
        if (AZVModelGridActor* Actor = WeakThis.Get())
        {
            Actor->UpdatePreviewMesh(std::move(Result->Mesh), Result->Materials);
        }
    };
    Jobs->DefaultJobManager->QueueWorkJob(this, this, std::move(Work), std::move(Complete), true);
}

void AZVModelGridActor::UpdatePreviewMesh(UE::Geometry::FDynamicMesh3&& Mesh, const std::vector<UMaterialInterface*>& Materials)
{
    if (!GetWorld())
    {
        return;
    }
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
    if (Materials.empty())
    {
        UMaterialInterface* EditMaterial = LoadObject<UMaterialInterface>(nullptr, GridEditMaterialPath);
        PreviewMeshComponent->SetMaterial(0, EditMaterial ? EditMaterial : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
    }
    else
    {
        PreviewMeshComponent->ConfigureMaterialSet(Materials);
    }
    PreviewMeshComponent->EditMesh([&Mesh](UE::Geometry::FDynamicMesh3& Target) { Target = std::move(Mesh); },
                                   EDynamicMeshComponentRenderUpdateMode::FullUpdate);
    Mesh.Clear();
    PreviewMeshComponent->UpdateCollision(true);
}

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
    if (!GridComponent)
    {
        GridComponent = NewObject<UZVModelGridComponent>(this, FName("GridComponent"));
        SetRootComponent(GridComponent);
    }
    SubscribeToGridComponent();
}

void AZVModelGridActor::SubscribeToGridComponent()
{
    if (GridComponent && !GridComponent->OnComponentGridModified.IsBoundToObject(this))
    {
        GridComponentHandle = GridComponent->OnComponentGridModified.AddUObject(this, &AZVModelGridActor::OnGridComponentModified);
    }
}

void AZVModelGridActor::CreatePreviewMeshComponent()
{
    UDynamicMeshComponent* Preview = NewObject<UDynamicMeshComponent>(this, FName("TransientDynamicMesh"));
    Preview->ClearFlags(RF_Transactional);
    Preview->SetFlags(RF_Transient);
    Preview->SetMobility(EComponentMobility::Movable);
    Preview->SetGenerateOverlapEvents(false);
    Preview->SetCollisionProfileName(FName("BlockAll"));
    PreviewMeshComponent = Preview;
    UpdatePreviewMeshCollision();
    Preview->SetTangentsType(EDynamicMeshComponentTangentsMode::AutoCalculated);
    Preview->AttachToComponent(GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
    Preview->RegisterComponent();
}

void AZVModelGridActor::DestroyPreviewMeshComponent()
{
    PreviewMeshComponent->UnregisterComponent();
    PreviewMeshComponent->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
    PreviewMeshComponent->DestroyComponent();
    PreviewMeshComponent = nullptr;
}
