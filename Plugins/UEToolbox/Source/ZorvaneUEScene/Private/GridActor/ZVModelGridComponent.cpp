/*
 * Lets a component work on its own grid or on one shared through an asset, and passes on changes
 * of whichever is active. GetActiveGridAsset makes that choice, and the grid, the materials and
 * the change subscription all follow it. A change to the active grid runs through
 * NotifyGridChanged, which rebuilds the collision chunks and then broadcasts
 * OnComponentGridModified. Switching the asset or bIgnoreAsset moves the subscription first and
 * then refreshes in the same way.
 */
#include "GridActor/ZVModelGridComponent.h"

#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridAsset.h"
#include "UObject/Reflection.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkSet.h"

BEGIN_OBJECT_CLASS(UZVModelGridComponent, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_DefaultToInstanced)
    OBJECT_PROPERTY(LocalModelGrid, CPF_Instanced)
    OBJECT_PROPERTY(LocalModelGridMaterials, CPF_Instanced | CPF_Edit | CPF_EditConst)
    OBJECT_PROPERTY(GridObjectAsset, CPF_Edit)
    OBJECT_PROPERTY(bIgnoreAsset, CPF_Edit)
    OBJECT_PROPERTY(GridCollisionMode, CPF_Edit)
    OBJECT_FUNCTION(GetComponentGrid)
    OBJECT_FUNCTION(GetGrid)
    OBJECT_FUNCTION(GetGridMaterials)
    OBJECT_FUNCTION(SetGridCollisionMode)
END_OBJECT_CLASS()

UZVModelGridComponent::UZVModelGridComponent()
{
    LocalModelGrid = CreateDefaultSubobject<UZVModelGrid>(FName("ModelGrid"));
    LocalModelGridMaterials = CreateDefaultSubobject<UZVGridMaterialSet>(FName("GridMaterials"));
    SetCollisionProfileName(FName("NoCollision"));
    SubscribeToLocalGrid();
}

UZVModelGridComponent::~UZVModelGridComponent() = default;

// An active asset decides the result even if its own grid is null; the local grid is not used as a
// fallback, so callers must handle null.
UZVModelGrid* UZVModelGridComponent::GetGrid() const
{
    const UZVModelGridAsset* Asset = GetActiveGridAsset();
    return Asset ? Asset->GetGrid() : LocalModelGrid.Get();
}

UZVModelGrid* UZVModelGridComponent::GetComponentGrid() const
{
    return LocalModelGrid.Get();
}

bool UZVModelGridComponent::HasGridObjectAsset() const
{
    return GridObjectAsset.Get() != nullptr;
}

UZVModelGridAsset* UZVModelGridComponent::GetGridObjectAsset() const
{
    return GridObjectAsset.Get();
}

UZVGridMaterialSet* UZVModelGridComponent::GetGridMaterials() const
{
    const UZVModelGridAsset* Asset = GetActiveGridAsset();
    return Asset ? Asset->InternalMaterialSet.Get() : LocalModelGridMaterials.Get();
}

UZVModelGridAsset* UZVModelGridComponent::GetActiveGridAsset() const
{
    return bIgnoreAsset ? nullptr : GridObjectAsset.Get();
}

// Collision is rebuilt before the broadcast, so a listener that reads the chunks sees the new
// cells.
void UZVModelGridComponent::NotifyGridChanged(UZVModelGrid* Grid)
{
    ClearCollision();
    RebuildCollision();
    OnComponentGridModified.Broadcast(this, Grid);
}

void UZVModelGridComponent::SetGridObjectAsset(UZVModelGridAsset* Asset)
{
    if (Asset == GridObjectAsset.Get())
    {
        return;
    }
    GridObjectAsset = Asset;
    // While bIgnoreAsset is set, the new asset is stored but does not become active, so there is
    // nothing to refresh.
    if (UpdateAssetBinding())
    {
        RefreshFromActiveGrid();
    }
}

// Moves the change subscription from the previously bound asset to the active one. Returns true
// when the active asset differs from the bound one, which tells callers to refresh. Going from
// asset A to ignoring assets unbinds A, binds nothing and returns true; a repeated call returns
// false.
bool UZVModelGridComponent::UpdateAssetBinding()
{
    UZVModelGridAsset* Active = GetActiveGridAsset();
    UZVModelGridAsset* Bound = BoundAsset.Get();
    if (Active == Bound)
    {
        return false;
    }
    // Without this removal, edits to the old asset's grid would go on reaching this component.
    if (Bound && Bound->GetGrid() && AssetGridHandle.IsValid())
    {
        Bound->GetGrid()->OnGridModified.Remove(AssetGridHandle);
    }
    AssetGridHandle.Reset();
    if (Active && Active->GetGrid())
    {
        AssetGridHandle = Active->GetGrid()->OnGridModified.AddUObject(this, &UZVModelGridComponent::OnAssetGridModified);
    }
    BoundAsset = Active;
    return true;
}

// Fills a new chunk set from the active grid, but just in GridCollider mode. A missing grid, or
// one without modified cells, leaves a set to which no chunks were added.
void UZVModelGridComponent::RebuildCollision()
{
    if (GridCollisionMode != EModelGridComponentCollisionMode::GridCollider)
    {
        return;
    }
    CollisionChunks = std::make_unique<ZV::ModelGridChunkSet>();
    UZVModelGrid* Grid = GetGrid();
    if (!Grid)
    {
        return;
    }
    Grid->ProcessGrid([this](const ZV::ModelGrid& SourceGrid) {
        CollisionChunks->SetGridInfo(SourceGrid);
        const ZV::AxisBox3i Keys = SourceGrid.GetModifiedKeyBounds(0);
        if (Keys.IsEmpty())
        {
            return;
        }
        // The boxes of the lowest and highest modified cells together enclose the cells between
        // them, so one update covers the whole modified range.
        ZV::AxisBox3d WorldBox = SourceGrid.GetCellBox(Keys.Min);
        WorldBox.Contain(SourceGrid.GetCellBox(Keys.Max));
        CollisionChunks->UpdateChunksInBox(SourceGrid, WorldBox);
    });
}

void UZVModelGridComponent::ClearCollision()
{
    CollisionChunks.reset();
}

// Func is skipped when there are no chunks or the mode is not GridCollider, so callers cannot
// count on it having run.
void UZVModelGridComponent::ProcessCollisionChunks(TFunctionRef<void(const ZV::ModelGridChunkSet&)> Func) const
{
    if (GridCollisionMode == EModelGridComponentCollisionMode::GridCollider && CollisionChunks)
    {
        Func(*CollisionChunks);
    }
}

void UZVModelGridComponent::SetGridCollisionMode(EModelGridComponentCollisionMode NewMode)
{
    if (NewMode == GridCollisionMode)
    {
        return;
    }
    // Stored before the rebuild, which reads it. Leaving GridCollider mode drops the chunks, and
    // the rebuild then returns at once.
    GridCollisionMode = NewMode;
    ClearCollision();
    RebuildCollision();
}

void UZVModelGridComponent::SetIgnoreAsset(bool bIgnore)
{
    if (bIgnore == bIgnoreAsset)
    {
        return;
    }
    bIgnoreAsset = bIgnore;
    if (UpdateAssetBinding())
    {
        RefreshFromActiveGrid();
    }
}

UMaterialInterface* UZVModelGridComponent::GetMaterial(int32 ElementIndex) const
{
    return ElementIndex >= 0 && ElementIndex < int32(OverrideMaterials.size()) ? OverrideMaterials[size_t(ElementIndex)].Get() : nullptr;
}

// Grows the list as needed and leaves the gaps null: setting index 3 on an empty list makes four
// slots, with 0 to 2 empty. Negative indices are ignored, and GetMaterial returns null for an
// index outside the list.
void UZVModelGridComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
    if (ElementIndex < 0)
    {
        return;
    }
    if (ElementIndex >= int32(OverrideMaterials.size()))
    {
        OverrideMaterials.resize(size_t(ElementIndex) + 1);
    }
    OverrideMaterials[size_t(ElementIndex)] = Material;
}

void UZVModelGridComponent::PostLoad()
{
    Super::PostLoad();
    if (!LocalModelGrid)
    {
        LocalModelGrid = NewObject<UZVModelGrid>(this, FName("ModelGrid"));
    }
    // The grid may now be a different object from the one bound in the constructor, so the binding
    // is checked again.
    SubscribeToLocalGrid();
    UpdateAssetBinding();
    if (!LocalModelGridMaterials)
    {
        LocalModelGridMaterials = NewObject<UZVGridMaterialSet>(this, FName("GridMaterials"));
    }
    if (GetActiveGridAsset())
    {
        RefreshFromActiveGrid();
    }
}

void UZVModelGridComponent::OnLocalGridModified(UZVModelGrid* Grid)
{
    // The local subscription stays in place while an asset is active, so its reports have to be
    // filtered here or listeners would receive the wrong grid.
    if (!GetActiveGridAsset())
    {
        NotifyGridChanged(Grid);
    }
}

void UZVModelGridComponent::OnAssetGridModified(UZVModelGrid* Grid)
{
    if (GetActiveGridAsset())
    {
        NotifyGridChanged(Grid);
    }
}

void UZVModelGridComponent::SubscribeToLocalGrid()
{
    // The check keeps repeated calls, from the constructor and then PostLoad, from binding twice
    // to the same grid.
    if (LocalModelGrid && !LocalModelGrid->OnGridModified.IsBoundToObject(this))
    {
        LocalGridHandle = LocalModelGrid->OnGridModified.AddUObject(this, &UZVModelGridComponent::OnLocalGridModified);
    }
}

void UZVModelGridComponent::RefreshFromActiveGrid()
{
    NotifyGridChanged(GetGrid());
    ClearCollision();
    RebuildCollision();
}
