#pragma once

// A grid in the world: its root is a UZVModelGridComponent. Every grid change queues a work job with
// the job subsystem that meshes the grid on an engine task; the job's completion, at a later tick on
// the game thread, copies the mesh into a transient dynamic-mesh component, the preview mesh.

#include "DynamicMesh/DynamicMesh3.h"
#include "GameFramework/Actor.h"
#include "GridActor/ModelGridCollisionModes.h"

#include <memory>
#include <vector>

class UDynamicMeshComponent;
class UMaterialInterface;
namespace ZV
{
class ModelGrid;
}

class FZVGridMaterialTable;
class UZVGridMaterialSet;
class UZVModelGrid;
class UZVModelGridComponent;

/** A preview build's result, shared between the worker that fills it and the completion. */
struct FZVGridPreviewResult
{
    UE::Geometry::FDynamicMesh3 Mesh;
    std::vector<UMaterialInterface*> Materials;
    /** False when the meshing failed; the preview then keeps what it showed. */
    bool bBuilt = false;
};

/** Meshes Grid (read under its lock) with MaterialSet's table (null: the built-in default table) into
    OutMesh, with material ids and UVs, welded across chunk seams and compacted; OutMaterials receives
    the table's materials in slot order. The grid is locked only while its cells are copied. Runs on
    any thread, but the material set is read unlocked: call it where the set cannot change. */
void BuildGridPreviewMesh(const UZVModelGrid& Grid, const UZVGridMaterialSet* MaterialSet, UE::Geometry::FDynamicMesh3& OutMesh,
                          std::vector<UMaterialInterface*>& OutMaterials);
/** Meshes a grid that no one else edits with a finished table. Any thread. */
void BuildGridPreviewMesh(const ZV::ModelGrid& Grid, std::shared_ptr<const FZVGridMaterialTable> Table, UE::Geometry::FDynamicMesh3& OutMesh);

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
    /** True from a build's queueing until its completion has run. */
    bool IsPreviewBuildPending() const { return bPreviewBuildInFlight; }
    /** Draws the whole preview with Material (null: its own materials again), now and whenever the
        preview is made anew, so a grid selected before its first preview still shows it. */
    void SetPreviewOverrideRenderMaterial(UMaterialInterface* Material);
    /** Gives the preview the grid component's own slot materials over the table's, now and with every
        new preview mesh. */
    void ApplyComponentMaterialsToPreview();

    void PostLoad() override;

protected:
    /** Queues a background build of the component's grid; nothing without a job subsystem. While a build
        runs, further changes only ask for one more build, started when it completes. */
    void OnGridComponentModified(UZVModelGridComponent* Component, UZVModelGrid* Grid);

private:
    /** Game thread, at a build's completion: shows its mesh, or starts the build that was asked for
        meanwhile. */
    void FinishPreviewBuild(FZVGridPreviewResult& Result);

    TObjectPtr<UMaterialInterface> PreviewOverrideRenderMaterial;
    bool bPreviewBuildInFlight = false;
    bool bPreviewRebuildWanted = false;
    void SubscribeToGridComponent();
    void CreatePreviewMeshComponent();
    void DestroyPreviewMeshComponent();

    FDelegateHandle GridComponentHandle;
};
