#pragma once

// UModelGridSO: a scene object holding a ModelGrid. It owns a grid actor whose grid component keeps
// the grid (and, as grid collider, the picking data rays are tested against) and whose preview
// component shows it. Grid objects are never copied and have no triangle selection.

#include "MeshScene/ZVSceneObject.h"

#include "GridActor/ZVModelGridActor.h"

namespace ZV
{
class ModelGrid;
}

class UWorld;
class UZVModelGrid;
class UZVModelGridComponent;

class UModelGridSO : public UZVSceneObject
{
    OBJECT_BODY(UModelGridSO, UZVSceneObject)

    UModelGridSO();

    AActor* GetActor() const override { return GridActor.Get(); }
    /** The grid actor's preview component; null without an actor or before the first preview. */
    UPrimitiveComponent* GetMeshComponent() const override;
    /** Material slot 0 of the grid component. */
    void SetAllMaterials(UMaterialInterface* Material) override;
    void SetToHighlightMaterial(UMaterialInterface* Material) override;
    void ClearHighlightMaterial() override;
    /** The grid actor's bounds; the ±50 box without an actor. */
    FBox GetBounds() const override;
    /** Nearest surface cell of the grid collider; HitElementID -1 and barycentrics (1/3, 1/3, 1/3). */
    bool IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance = 0.0) override;

    /** CreateGridActor, then SetGrid. */
    virtual void InitializeWithGrid(UWorld* World, ZV::ModelGrid&& Grid);
    /** Spawns the grid actor at the origin: preview without collision, grid component as collider. */
    virtual void CreateGridActor(UWorld* World);
    /** Moves Grid into the grid object of the actor's grid component, announcing the change. */
    virtual void SetGrid(ZV::ModelGrid&& Grid);

    AZVModelGridActor* GetGridActor() const { return GridActor.Get(); }

    TObjectPtr<AZVModelGridActor> GridActor;

protected:
    /** Called after every change of the component's grid, on the thread that made it. */
    virtual void OnGridComponentModified(UZVModelGridComponent* Component, UZVModelGrid* Grid) { (void)Component; (void)Grid; }
};
