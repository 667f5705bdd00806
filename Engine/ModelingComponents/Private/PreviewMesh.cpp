/*
 * Shows a mesh in the world through a temporary actor that this object spawns and destroys, and
 * answers ray queries against it. CreateInWorld must come first: until then, and after Disconnect,
 * setters do nothing and getters return null, zero or identity. Mesh updates go to the actor's
 * component and mark the search tree stale; GetSpatial rebuilds the tree when it is next asked
 * for. Rays are given in world space and traced in the mesh's local space.
 */
#include "PreviewMesh.h"

#include "Engine/World.h"
#include "TransformTypes.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UPreviewMesh, "ModelingComponents")
    OBJECT_PROPERTY(TemporaryParentActor)
    OBJECT_PROPERTY(DynamicMeshComponent)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;

// The spawned actor lives in the world and would stay there after this object is gone, so it is
// removed before the base class runs.
void UPreviewMesh::BeginDestroy()
{
    Disconnect();
    UObject::BeginDestroy();
}

void UPreviewMesh::CreateInWorld(UWorld* World, const FTransform& WithTransform)
{
    // Drops any earlier actor, so a repeated call does not leave two previews behind. With a null
    // World the object simply ends up disconnected.
    Disconnect();
    if (World == nullptr)
    {
        return;
    }
    TemporaryParentActor = World->SpawnActor<ADynamicMeshActor>(nullptr, WithTransform);
    DynamicMeshComponent = TemporaryParentActor ? TemporaryParentActor->GetDynamicMeshComponent() : nullptr;
    MarkSpatialDirty();
}

// Can be called repeatedly or before CreateInWorld. The actor is destroyed just when it is still
// valid and not already on its way out, for example when the world is being torn down; the
// references are cleared either way.
void UPreviewMesh::Disconnect()
{
    if (IsValid(TemporaryParentActor.Get()) && !TemporaryParentActor->IsActorBeingDestroyed())
    {
        TemporaryParentActor->Destroy();
    }
    TemporaryParentActor = nullptr;
    DynamicMeshComponent = nullptr;
    // The tree refers to the component's mesh, so it must not outlive the connection.
    Spatial.reset();
    MarkSpatialDirty();
}

FTransform UPreviewMesh::GetTransform() const
{
    return TemporaryParentActor ? TemporaryParentActor->GetActorTransform() : FTransform::Identity;
}

void UPreviewMesh::SetTransform(const FTransform& UseTransform)
{
    if (TemporaryParentActor)
    {
        TemporaryParentActor->SetActorTransform(UseTransform);
    }
}

bool UPreviewMesh::IsVisible() const
{
    return DynamicMeshComponent && DynamicMeshComponent->IsVisible();
}

void UPreviewMesh::SetVisible(bool bVisible)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetVisibility(bVisible, true);
    }
}

void UPreviewMesh::SetMaterial(int32 MaterialIndex, UMaterialInterface* Material)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetMaterial(MaterialIndex, Material);
    }
}

void UPreviewMesh::SetMaterials(const std::vector<UMaterialInterface*>& Materials)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->ConfigureMaterialSet(Materials);
    }
}

UMaterialInterface* UPreviewMesh::GetMaterial(int32 MaterialIndex) const
{
    return DynamicMeshComponent ? DynamicMeshComponent->GetMaterial(MaterialIndex) : nullptr;
}

int32 UPreviewMesh::GetNumMaterials() const
{
    return DynamicMeshComponent ? DynamicMeshComponent->GetNumMaterials() : 0;
}

void UPreviewMesh::SetOverrideRenderMaterial(UMaterialInterface* Material)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetOverrideRenderMaterial(Material);
    }
}

void UPreviewMesh::ClearOverrideRenderMaterial()
{
    SetOverrideRenderMaterial(nullptr);
}

// Returns what is really drawn: an override, where one is set, wins over the slot's own material.
UMaterialInterface* UPreviewMesh::GetActiveMaterial(int32 MaterialIndex) const
{
    if (!DynamicMeshComponent)
    {
        return nullptr;
    }
    if (DynamicMeshComponent->HasOverrideRenderMaterial(MaterialIndex))
    {
        return DynamicMeshComponent->GetOverrideRenderMaterial(MaterialIndex);
    }
    return DynamicMeshComponent->GetMaterial(MaterialIndex);
}

void UPreviewMesh::EnableSecondaryTriangleBuffers(UDynamicMeshComponent::FTriangleFilter Filter)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->EnableSecondaryTriangleBuffers(std::move(Filter));
    }
}

void UPreviewMesh::DisableSecondaryTriangleBuffers()
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->DisableSecondaryTriangleBuffers();
    }
}

void UPreviewMesh::SetSecondaryRenderMaterial(UMaterialInterface* Material)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetSecondaryRenderMaterial(Material);
    }
}

void UPreviewMesh::ClearSecondaryRenderMaterial()
{
    SetSecondaryRenderMaterial(nullptr);
}

void UPreviewMesh::SetSecondaryBuffersVisibility(bool bVisible)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetSecondaryBuffersVisibility(bVisible);
    }
}

void UPreviewMesh::FastNotifySecondaryTrianglesChanged()
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->FastNotifySecondaryTrianglesChanged();
    }
}

void UPreviewMesh::EnableWireframe(bool bEnable)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetEnableWireframeRenderPass(bEnable);
    }
}

void UPreviewMesh::SetShadowsEnabled(bool bEnable)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetShadowsEnabled(bEnable);
    }
}

void UPreviewMesh::SetTangentsMode(EDynamicMeshComponentTangentsMode Mode)
{
    if (DynamicMeshComponent)
    {
        DynamicMeshComponent->SetTangentsType(Mode);
    }
}

// Replaces the shown mesh with a copy of Mesh. The fast route updates just the attributes named in
// ModifiedAttribs and falls back to a full update when the shapes differ. A null Mesh clears the
// preview.
void UPreviewMesh::UpdatePreview(const FDynamicMesh3* Mesh, ERenderUpdateMode UpdateMode,
                                 EMeshRenderAttributeFlags ModifiedAttribs)
{
    if (!DynamicMeshComponent)
    {
        return;
    }
    MarkSpatialDirty();
    const FDynamicMesh3* Current = DynamicMeshComponent->GetMesh();
    // Compares counts and id ranges, not the triangles themselves, so a caller asking for a fast
    // update must pass a mesh with unchanged connectivity. The result is false for a null Mesh,
    // which is why the code after the full-update branch may dereference it.
    const bool bSameShape = Mesh && Current && Current->VertexCount() == Mesh->VertexCount() &&
                            Current->TriangleCount() == Mesh->TriangleCount() &&
                            Current->MaxVertexID() == Mesh->MaxVertexID() && Current->MaxTriangleID() == Mesh->MaxTriangleID();
    if (UpdateMode == ERenderUpdateMode::FullUpdate || !bSameShape)
    {
        DynamicMeshComponent->SetMesh(Mesh ? *Mesh : FDynamicMesh3());
        return;
    }
    // NoUpdate, because the notification that follows refreshes the render data; a full update
    // here would undo the saving.
    DynamicMeshComponent->EditMesh([Mesh](FDynamicMesh3& Target) { Target = *Mesh; },
                                   EDynamicMeshComponentRenderUpdateMode::NoUpdate);
    DynamicMeshComponent->FastNotifyVertexAttributesUpdated(ModifiedAttribs);
}

void UPreviewMesh::UpdatePreview(FDynamicMesh3&& Mesh)
{
    if (!DynamicMeshComponent)
    {
        return;
    }
    DynamicMeshComponent->SetMesh(std::move(Mesh));
    MarkSpatialDirty();
}

void UPreviewMesh::EditMesh(const std::function<void(FDynamicMesh3&)>& EditFunc,
                            EDynamicMeshComponentRenderUpdateMode UpdateMode)
{
    if (!DynamicMeshComponent || !DynamicMeshComponent->GetMesh())
    {
        return;
    }
    DynamicMeshComponent->EditMesh(EditFunc, UpdateMode);
    MarkSpatialDirty();
}

void UPreviewMesh::ProcessMesh(const std::function<void(const FDynamicMesh3&)>& Func) const
{
    if (const FDynamicMesh3* Mesh = GetMesh())
    {
        Func(*Mesh);
    }
}

// Moves the mesh out to the caller, who then owns it. The component is given a new empty mesh in
// place of the moved-from one, so the preview stays connected but shows nothing.
std::unique_ptr<FDynamicMesh3> UPreviewMesh::ExtractPreviewMesh()
{
    FDynamicMesh3* Mesh = DynamicMeshComponent ? DynamicMeshComponent->GetMesh() : nullptr;
    if (!Mesh)
    {
        return nullptr;
    }
    auto Result = std::make_unique<FDynamicMesh3>(std::move(*Mesh));
    DynamicMeshComponent->SetMesh(FDynamicMesh3());
    MarkSpatialDirty();
    return Result;
}

const FDynamicMesh3* UPreviewMesh::GetMesh() const
{
    return DynamicMeshComponent ? DynamicMeshComponent->GetMesh() : nullptr;
}

UDynamicMesh* UPreviewMesh::GetPreviewDynamicMesh() const
{
    return DynamicMeshComponent ? DynamicMeshComponent->GetDynamicMesh() : nullptr;
}

// Builds the tree on demand and keeps it for later queries, so several edits in a row cost one
// rebuild. Returns null when building is switched off or there is no mesh. The tree remains owned
// by this object, and Disconnect destroys it.
const FDynamicMeshAABBTree3* UPreviewMesh::GetSpatial() const
{
    const FDynamicMesh3* Mesh = GetMesh();
    if (!bBuildSpatialDataStructure || !Mesh)
    {
        return nullptr;
    }
    // Edits made straight through the component bypass MarkSpatialDirty; the change stamp catches them.
    if (!Spatial || bSpatialDirty || Spatial->GetMesh() != Mesh || !Spatial->IsValid())
    {
        if (!Spatial)
        {
            // Created without building; the SetMesh call that follows builds it, both the first
            // time and on later refreshes.
            Spatial = std::make_unique<FDynamicMeshAABBTree3>(Mesh, false);
        }
        Spatial->SetMesh(Mesh, true);
        bSpatialDirty = false;
    }
    return Spatial.get();
}

bool UPreviewMesh::FindRayIntersection(const FRay& WorldRay, FPreviewMeshRayHit& HitOut) const
{
    const FDynamicMeshAABBTree3* Tree = GetSpatial();
    if (!Tree)
    {
        return false;
    }
    const FTransform Transform = GetTransform();
    const FVector LocalOrigin = Transform.InverseTransformPosition(WorldRay.Origin);
    // Scale changes the length of the direction, so it is normalized again to make LocalT a
    // distance in local space.
    const FVector LocalDirection = Transform.InverseTransformVector(WorldRay.Direction).GetSafeNormal();
    // A zero world direction, or a scale that flattens it, leaves nothing to trace along.
    if (LocalDirection.IsNearlyZero())
    {
        return false;
    }
    double LocalT = 0.0;
    int32_t TriangleID = FDynamicMeshAABBTree3::InvalidID;
    FVector3d Bary;
    if (!Tree->FindNearestHitTriangle(UE::Geometry::FRay3d(LocalOrigin, LocalDirection), LocalT, TriangleID, Bary))
    {
        return false;
    }
    const FDynamicMesh3& Mesh = *Tree->GetMesh();
    // With a uniform scale of 2 and a ray from the origin along X, a surface at world x = 10 is
    // hit at LocalT = 5. The local point (5,0,0) maps back to (10,0,0), and Distance becomes 10,
    // not 5.
    const FVector LocalHit = LocalOrigin + LocalDirection * LocalT;
    HitOut.TriangleID = TriangleID;
    HitOut.BaryCoords = Bary;
    HitOut.WorldPosition = Transform.TransformPosition(LocalHit);
    // Non-uniform scale changes distances, so measure along the world ray.
    HitOut.Distance = FVector::DotProduct(HitOut.WorldPosition - WorldRay.Origin, WorldRay.Direction);
    // A normal cannot be transformed like a direction: under non-uniform scale it would no longer
    // be perpendicular to the surface.
    HitOut.WorldNormal = UE::Geometry::FTransformSRT3d(Transform).TransformNormal(Mesh.GetTriNormal(TriangleID));
    return true;
}

bool UPreviewMesh::TestRayIntersection(const FRay& WorldRay) const
{
    FPreviewMeshRayHit Unused;
    return FindRayIntersection(WorldRay, Unused);
}
