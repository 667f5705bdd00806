#pragma once

// A grid in the world: its root is a UZVModelGridComponent. Every grid change queues a work job with
// the job subsystem that meshes the grid on an engine task; the job's completion, at a later tick on
// the game thread, copies the mesh into a transient dynamic-mesh component, the preview mesh.

#include "DynamicMesh/DynamicMesh3.h"
#include "GameFramework/Actor.h"
#include "GridActor/ModelGridCollisionModes.h"

#include <vector>

class UDynamicMeshComponent;
class UMaterialInterface;
class UZVGridMaterialSet;
class UZVModelGrid;
class UZVModelGridComponent;

/** A preview build's result, shared between the worker that fills it and the completion. */
struct FZVGridPreviewResult
{
    UE::Geometry::FDynamicMesh3 Mesh;
    std::vector<UMaterialInterface*> Materials;
};

/** Meshes Grid (read under its lock) with MaterialSet's table (null: the built-in default table) into
    OutMesh, with material ids and UVs, welded across chunk seams and compacted; OutMaterials receives
    the table's materials in slot order. Runs on any thread. */
void BuildGridPreviewMesh(const UZVModelGrid& Grid, const UZVGridMaterialSet* MaterialSet, UE::Geometry::FDynamicMesh3& OutMesh,
                          std::vector<UMaterialInterface*>& OutMaterials);

class AZVModelGridActor : public AActor
{
    OBJECT_BODY(AZVModelGridActor, AActor)

public:
    /** Creates the root "GridComponent" and listens to its grid changes. */
    AZVModelGridActor();

    TObjectPtr<UZVModelGridComponent> GridComponent;
    TObjectPtr<UDynamicMeshComponent> PreviewMeshComponent;
    bool bEnablePreviewMesh = true;
    EModelGridMeshCollisionMode PreviewMeshCollisionMode = EModelGridMeshCollisionMode::ComplexAsSimple;

    UZVModelGrid* GetGrid() const;
    UZVModelGridComponent* GetGridComponent() const;
    /** Stores the mode and applies it to an existing preview component. */
    void SetPreviewMeshCollisionMode(EModelGridMeshCollisionMode NewMode);

    /** Game thread. Shows Mesh (moved from) with Materials in the preview component, creating it when
        needed; with the preview disabled, removes the component instead. Nothing outside a world. */
    virtual void UpdatePreviewMesh(UE::Geometry::FDynamicMesh3&& Mesh, const std::vector<UMaterialInterface*>& Materials);
    virtual UDynamicMeshComponent* GetPreviewMeshComponent() const;
    /** Requests a build when the preview is enabled but missing; removes the component when disabled. */
    virtual void UpdatePreviewMeshState();
    /** Sets the preview component's collision fields from PreviewMeshCollisionMode. */
    virtual void UpdatePreviewMeshCollision();

    void PostLoad() override;

protected:
    /** Queues a background build of the component's grid; nothing without a job subsystem. */
    void OnGridComponentModified(UZVModelGridComponent* Component, UZVModelGrid* Grid);

private:
    void SubscribeToGridComponent();
    void CreatePreviewMeshComponent();
    void DestroyPreviewMeshComponent();

    FDelegateHandle GridComponentHandle;
};
