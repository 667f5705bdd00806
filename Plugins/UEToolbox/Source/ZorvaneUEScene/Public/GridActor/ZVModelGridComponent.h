#pragma once

// The root component of a grid actor: holds the grid object (its own, or that of an assigned grid
// asset), the grid's material set and, in GridCollider mode, the picking data of the grid. It draws
// nothing and forwards every change of the active grid to OnComponentGridModified.

#include "Components/PrimitiveComponent.h"
#include "Delegates/Delegate.h"
#include "GridActor/ModelGridCollisionModes.h"
#include "Templates/Function.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

namespace ZV
{
class ModelGridChunkSet;
}

class UZVGridMaterialSet;
class UZVModelGrid;
class UZVModelGridAsset;
class UZVModelGridComponent;

DECLARE_MULTICAST_DELEGATE_TwoParams(FZVOnComponentGridModified, UZVModelGridComponent*, UZVModelGrid*);

class UZVModelGridComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UZVModelGridComponent, UPrimitiveComponent)

public:
    /** Creates "ModelGrid" and "GridMaterials" and listens to the local grid. */
    UZVModelGridComponent();
    ~UZVModelGridComponent() override;

    TObjectPtr<UZVModelGrid> LocalModelGrid;
    TObjectPtr<UZVGridMaterialSet> LocalModelGridMaterials;
    TObjectPtr<UZVModelGridAsset> GridObjectAsset;
    bool bIgnoreAsset = false;
    EModelGridComponentCollisionMode GridCollisionMode = EModelGridComponentCollisionMode::NoCollision;

    /** (this component, the grid that changed); runs on the thread that changed the grid. */
    FZVOnComponentGridModified OnComponentGridModified;

    /** The active asset's grid, otherwise LocalModelGrid. */
    virtual UZVModelGrid* GetGrid() const;
    virtual UZVModelGrid* GetComponentGrid() const;
    /** The active asset's material set, otherwise LocalModelGridMaterials. */
    virtual UZVGridMaterialSet* GetGridMaterials() const;
    /** Rebuilds collision, then broadcasts OnComponentGridModified. */
    virtual void NotifyGridChanged(UZVModelGrid* Grid);
    /** Uses Asset's grid from now on (unless ignored), notifying and rebuilding collision when the
        active grid changed. */
    virtual void SetGridObjectAsset(UZVModelGridAsset* Asset);
    virtual bool HasGridObjectAsset() const;
    /** GridObjectAsset, even when ignored. */
    virtual UZVModelGridAsset* GetGridObjectAsset() const;
    /** Null when bIgnoreAsset, else GridObjectAsset. */
    virtual UZVModelGridAsset* GetActiveGridAsset() const;
    /** In GridCollider mode, rebuilds the picking data from the whole active grid. */
    virtual void RebuildCollision();
    virtual void ClearCollision();
    /** Calls Func with the picking data in GridCollider mode when it exists; otherwise nothing. */
    virtual void ProcessCollisionChunks(TFunctionRef<void(const ZV::ModelGridChunkSet&)> Func) const;
    /** Listens to the active asset's grid instead of the previously bound one; true when that changed. */
    virtual bool UpdateAssetBinding();

    void SetGridCollisionMode(EModelGridComponentCollisionMode NewMode);
    /** Follows the asset again or stops following it; the active grid's change is notified. */
    void SetIgnoreAsset(bool bIgnore);

    /** Slot materials of the component itself; the grid actor draws its preview with them over the
        material table's. */
    int32 GetNumMaterials() const override { return int32(OverrideMaterials.size()); }
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;

    void PostLoad() override;

private:
    void OnLocalGridModified(UZVModelGrid* Grid);
    void OnAssetGridModified(UZVModelGrid* Grid);
    void SubscribeToLocalGrid();
    void RefreshFromActiveGrid();

    std::vector<TObjectPtr<UMaterialInterface>> OverrideMaterials;
    std::unique_ptr<ZV::ModelGridChunkSet> CollisionChunks;
    FDelegateHandle LocalGridHandle;
    FDelegateHandle AssetGridHandle;
    TWeakObjectPtr<UZVModelGridAsset> BoundAsset;
};
