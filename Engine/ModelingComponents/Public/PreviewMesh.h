#pragma once

// UPreviewMesh: a temporary mesh shown in the world while a tool runs. It spawns its own actor with a
// dynamic-mesh component (CreateInWorld) and removes it again (Disconnect). With
// bBuildSpatialDataStructure set it keeps an AABB tree of its mesh, rebuilt lazily after every change,
// so that rays can be cast against it; without the tree it reports no hits.

#include "Actors/DynamicMeshActor.h"
#include "Components/DynamicMeshComponent.h"
#include "CoreMinimal.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <functional>
#include <memory>

class UWorld;
class UMaterialInterface;

/** Where a ray met the preview, in world space. */
struct FPreviewMeshRayHit
{
    double Distance = 0.0;
    int32 TriangleID = -1;
    FVector WorldPosition = FVector::ZeroVector;
    FVector WorldNormal = FVector::ZeroVector;
    /** Weights of the triangle's corners A, B, C at the hit. */
    FVector BaryCoords = FVector::ZeroVector;
};

class UPreviewMesh : public UObject
{
    OBJECT_BODY(UPreviewMesh, UObject)

    /** How much of the render data an update rebuilds. Fast and light updates keep the triangles and
        are taken only when the new mesh has the same vertex and triangle counts; else a full update runs. */
    enum class ERenderUpdateMode : uint8
    {
        LightUpdate,
        FastUpdate,
        FullUpdate,
    };

    /** Keep an AABB tree for FindRayIntersection; set before the mesh is given. */
    bool bBuildSpatialDataStructure = false;

    /** Spawns the preview's actor in World at WithTransform. A second call first disconnects. */
    void CreateInWorld(UWorld* World, const FTransform& WithTransform);
    /** Destroys the actor and its component; the preview is then empty and shows nothing. */
    void Disconnect();
    bool IsConnected() const { return DynamicMeshComponent != nullptr; }

    FTransform GetTransform() const;
    void SetTransform(const FTransform& UseTransform);
    bool IsVisible() const;
    void SetVisible(bool bVisible);

    /** Materials by slot; SetMaterial grows the slot list as needed. */
    void SetMaterial(UMaterialInterface* Material) { SetMaterial(0, Material); }
    void SetMaterial(int32 MaterialIndex, UMaterialInterface* Material);
    void SetMaterials(const std::vector<UMaterialInterface*>& Materials);
    UMaterialInterface* GetMaterial(int32 MaterialIndex = 0) const;
    int32 GetNumMaterials() const;
    /** Draws every triangle with Material in place of the slot materials. */
    void SetOverrideRenderMaterial(UMaterialInterface* Material);
    void ClearOverrideRenderMaterial();
    /** The override material when set, else slot MaterialIndex. */
    UMaterialInterface* GetActiveMaterial(int32 MaterialIndex = 0) const;

    /** Secondary triangle buffers: the triangles Filter picks draw with the secondary material. */
    void EnableSecondaryTriangleBuffers(UDynamicMeshComponent::FTriangleFilter Filter);
    void DisableSecondaryTriangleBuffers();
    void SetSecondaryRenderMaterial(UMaterialInterface* Material);
    void ClearSecondaryRenderMaterial();
    void SetSecondaryBuffersVisibility(bool bVisible);
    /** The filter now picks other triangles (selection changed). */
    void FastNotifySecondaryTrianglesChanged();

    void EnableWireframe(bool bEnable);
    void SetShadowsEnabled(bool bEnable);
    void SetTangentsMode(EDynamicMeshComponentTangentsMode Mode);

    /** Shows a copy of Mesh (null shows an empty mesh); ModifiedAttribs names what a fast update refreshes. */
    void UpdatePreview(const UE::Geometry::FDynamicMesh3* Mesh, ERenderUpdateMode UpdateMode = ERenderUpdateMode::FullUpdate,
                       EMeshRenderAttributeFlags ModifiedAttribs = EMeshRenderAttributeFlags::AllVertexAttribs);
    void UpdatePreview(UE::Geometry::FDynamicMesh3&& Mesh);
    /** Same as UpdatePreview; kept for callers that name the replacement. */
    void ReplaceMesh(const UE::Geometry::FDynamicMesh3& Mesh) { UpdatePreview(&Mesh); }
    void ReplaceMesh(UE::Geometry::FDynamicMesh3&& Mesh) { UpdatePreview(std::move(Mesh)); }
    /** Edits the shown mesh in place, then updates the render data as UpdateMode says. */
    void EditMesh(const std::function<void(UE::Geometry::FDynamicMesh3&)>& EditFunc,
                  EDynamicMeshComponentRenderUpdateMode UpdateMode = EDynamicMeshComponentRenderUpdateMode::FullUpdate);
    /** Calls Func with the shown mesh (read only). */
    void ProcessMesh(const std::function<void(const UE::Geometry::FDynamicMesh3&)>& Func) const;
    /** Moves the shown mesh out; the preview keeps an empty mesh. Null when not connected. */
    std::unique_ptr<UE::Geometry::FDynamicMesh3> ExtractPreviewMesh();

    /** The shown mesh, or null when not connected. */
    const UE::Geometry::FDynamicMesh3* GetMesh() const;
    UDynamicMesh* GetPreviewDynamicMesh() const;
    UDynamicMeshComponent* GetRootComponent() const { return DynamicMeshComponent; }
    AActor* GetActor() const { return TemporaryParentActor; }

    /** Nearest hit of WorldRay (either triangle side); false without the spatial tree or on a miss. */
    bool FindRayIntersection(const FRay& WorldRay, FPreviewMeshRayHit& HitOut) const;
    bool TestRayIntersection(const FRay& WorldRay) const;
    /** The tree, rebuilt first when the mesh changed; null when bBuildSpatialDataStructure is off. */
    const UE::Geometry::FDynamicMeshAABBTree3* GetSpatial() const;

    void BeginDestroy() override;

private:
    void MarkSpatialDirty() { bSpatialDirty = true; }

    TObjectPtr<ADynamicMeshActor> TemporaryParentActor;
    TObjectPtr<UDynamicMeshComponent> DynamicMeshComponent;
    mutable std::unique_ptr<UE::Geometry::FDynamicMeshAABBTree3> Spatial;
    mutable bool bSpatialDirty = true;
};
