#pragma once

// UDynamicMeshSO: a scene object holding a triangle mesh, shown through an engine dynamic-mesh actor.
// The object keeps its own copy of the mesh (SourceMesh) with a ray-query tree over it, its per-slot
// materials, a boundary-edge display (drawn through the renderer's line batch) and a triangle (element) selection.

#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneObject.h"

#include "Actors/DynamicMeshActor.h"
#include "Changes/MeshChange.h"
#include "Drawing/MeshWireframeComponent.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class UWorld;
class FDynamicMeshSOSelectionChange;
class FMeshDescription;

/** Sets a dynamic-mesh component up the way scene meshes are shown: barycentric coordinates in UV
    channel 1, flat shading and polygroup colours when asked. */
void ConfigureDynamicMeshComponentDisplay(UDynamicMeshComponent* Component, bool bFlatShading, bool bGroupColors);

class UDynamicMeshSO : public UZVSceneObject, public IMeshCommandChangeTarget
{
    OBJECT_BODY(UDynamicMeshSO, UZVSceneObject)

    using FDynamicMesh3 = UE::Geometry::FDynamicMesh3;
    using FDynamicMeshAABBTree3 = UE::Geometry::FDynamicMeshAABBTree3;

    UDynamicMeshSO();

    /** A mesh object with a copy of this mesh, transform and name base, added without undo record. */
    UZVSceneObject* Duplicate() override;
    AActor* GetActor() const override { return MeshActor.Get(); }
    /** The actor's dynamic-mesh component; null without an actor. */
    UPrimitiveComponent* GetMeshComponent() const override;
    UDynamicMeshComponent* GetDynamicMeshComponent() const;

    /** Every slot of Materials becomes Material (the slot count stays) and is applied. */
    void SetAllMaterials(UMaterialInterface* Material) override;
    void SetToHighlightMaterial(UMaterialInterface* Material) override;
    void ClearHighlightMaterial() override;
    bool HasCustomSelectionHighlight() const override { return true; }
    /** Custom primitive data float 0: 1 highlighted, 0 not; the scene's mesh materials read it. */
    void SetCustomSelectionHighlight(bool bHighlight) override;
    /** The actor's bounds; the ±50 box without an actor. */
    FBox GetBounds() const override;
    /** Nearest triangle hit; HitDistance and MaxDistance are in world units along WorldRay. */
    bool IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance = 0.0) override;

    bool SupportsElementSelection() const override { return true; }
    void EnableElementSelection() override;
    std::unique_ptr<FToolCommandChange> DisableElementSelection() override;
    bool HasElementSelection() const override { return NumSelectedTriangles > 0; }
    std::unique_ptr<FToolCommandChange> ClearElementSelection() override;

    virtual void ProcessMeshWithSpatial(const std::function<void(const FDynamicMesh3&, const FDynamicMeshAABBTree3&)>& Func) const;
    virtual void ProcessMesh(const std::function<void(const FDynamicMesh3&)>& Func) const;
    /** Edits SourceMesh, then rebuilds the tree, the component's mesh and the edge display. */
    virtual void EditMesh(const std::function<void(FDynamicMesh3&)>& Func);
    /** Remembers the current override and shows Material instead; PopOverrideMaterial undoes it. */
    virtual void PushOverrideMaterial(UMaterialInterface* Material);
    virtual void PopOverrideMaterial();
    /** Slot i takes the scene's instance of material i; a null set clears the set. */
    virtual void SetMaterialSet(UZVMaterialSet* Set);
    virtual UZVMaterialSet* GetMaterialSet() const { return MaterialSet.Get(); }
    /** Drops the set; the single default surface material is shown. */
    virtual void ClearMaterialSet();
    /** Shows or hides the boundary-edge display. */
    virtual void SetShowWireframe(bool bShow);

    /** Runs a recorded mesh change on SourceMesh through EditMesh. */
    void ApplyChange(const FMeshChange* Change, bool bRevert) override;

    /** Initialisers: spawn the actor in World and take over, copy or convert the mesh. */
    void InitializeFromMovedMesh(UWorld* World, FDynamicMesh3&& Mesh);
    void InitializeFromMesh(UWorld* World, const FDynamicMesh3& Mesh);
    /** A null description gives an empty mesh. */
    void InitializeFromMeshDescription(UWorld* World, const FMeshDescription* MeshDescription);
    /** SourceMesh becomes a copy of Mesh; tree, component and edge display follow. */
    void CopyMesh(const FDynamicMesh3& Mesh);

    /** Bracket of a triangle-selection edit; End returns the change (Before = the snapshot). */
    void BeginElementSelectionChange();
    std::unique_ptr<FDynamicMeshSOSelectionChange> EndElementSelectionChange();
    /** Selected triangle IDs that are triangles of SourceMesh, ascending; false when there are none. */
    bool GetSelectedTriangles(std::vector<int32>& OutTriangles) const;
    /** Adds (or removes with bRemove) the valid triangle IDs; others are skipped. */
    void ModifyTriangleSelectionFromSet(const std::unordered_set<int32>& TriangleIDs, bool bRemove);
    void ModifyTriangleSelectionFromList(const std::vector<int32>& TriangleIDs, bool bRemove);
    /** Identifiers as change records hold them (32-bit halves exchanged). */
    void SetElementSelectionFromList(const std::vector<uint64>& SwappedIdentifiers);
    bool IsTriangleSelected(int32 TriangleID) const;
    bool IsElementSelectionEnabled() const { return bElementSelectionEnabled; }

    const std::vector<TObjectPtr<UMaterialInterface>>& GetMaterials() const { return Materials; }
    UMaterialInterface* GetCurrentOverrideMaterial() const { return CurOverrideMaterial.Get(); }
    UMeshWireframeComponent* GetWireframeComponent() const { return WireframeComponent.Get(); }

    /** Element identifier of a triangle (triangle ID in the low 32 bits), and its swapped form. */
    static uint64 TriangleToElementID(int32 TriangleID) { return static_cast<uint32>(TriangleID); }
    static uint64 SwapHalves(uint64 ID) { return (ID << 32) | (ID >> 32); }

    /** Not used by the scene itself. */
    int32 ExternalObjectID = -1;

protected:
    /** One flag per triangle ID, set for the selected ones, and how many are set. A lasso or a fill
        selects hundreds of thousands of triangles, and the highlight asks about every triangle of the
        mesh: flags make both linear without a hash or a node per triangle. */
    std::vector<uint8> SelectedTriangleFlags;
    int64 NumSelectedTriangles = 0;
    std::vector<uint64> ElementSelectionBefore;
    TObjectPtr<ADynamicMeshActor> MeshActor;
    TObjectPtr<UMaterialInterface> CurOverrideMaterial;
    std::vector<TObjectPtr<UMaterialInterface>> OverrideMaterialStack;
    TObjectPtr<UZVMaterialSet> MaterialSet;
    std::unique_ptr<FDynamicMesh3> SourceMesh;
    /** Built on the first query after the mesh changes (SpatialFor), so that opening or importing a large
        mesh does not wait for a tree nobody may ask for. */
    std::unique_ptr<FDynamicMeshAABBTree3> MeshAABBTree;
    std::vector<TObjectPtr<UMaterialInterface>> Materials;
    bool bElementSelectionEnabled = false;
    TObjectPtr<UMeshWireframeComponent> WireframeComponent;

private:
    void CreateMeshActor(UWorld* World);
    /** The tree over the current source mesh, built now if the mesh changed since the last build. */
    const FDynamicMeshAABBTree3& SpatialFor() const;

    mutable std::mutex SpatialMutex;
    mutable bool bSpatialStale = true;
    /** After SourceMesh changed: tree, component mesh (bUpdateComponent) and edge display. */
    void OnSourceMeshChanged(bool bUpdateComponent);
    void ApplyMaterialsToComponent();
    void HandleMeshChanged();
    /** The selection as change records hold it, ascending by triangle ID. */
    std::vector<uint64> GetSwappedSelection() const;
    /** Calls Visit(TriangleID) for every set flag, in ascending order. */
    template <typename VisitorType> void ForEachSelectedTriangle(VisitorType&& Visit) const;
    void SetTriangleFlag(int32 TriangleID, bool bSelected);
    void ClearTriangleFlags();
    void NotifySelectionChanged();

    FDelegateHandle MeshChangedHandle;
    bool bCopyingToComponent = false;
};
