// The static-mesh component: its asset, the slots it reads through, and its proxy and bounds.

#include "Components/StaticMeshComponent.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UStaticMeshComponent, "Engine")
    OBJECT_PROPERTY(StaticMesh, CPF_Edit)
END_OBJECT_CLASS()

std::function<FPrimitiveSceneProxy*(UStaticMeshComponent*)> UStaticMeshComponent::SceneProxyFactory;

// Swaps the asset and moves the change subscription with it. Returns false, with nothing rebuilt,
// when the mesh is already set.
bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
    if (StaticMesh.Get() == NewMesh)
    {
        return false;
    }
    if (StaticMesh)
    {
        // The handle belongs to the old mesh, so it is removed before StaticMesh is overwritten;
        // otherwise changes to that mesh would keep dirtying this component.
        StaticMesh->OnRenderMeshChanged.Remove(MeshChangedHandle);
    }
    StaticMesh = NewMesh;
    MeshChangedHandle.Reset();
    if (NewMesh)
    {
        // The lambda captures this, so it is bound weakly and is not called once the component is
        // gone.
        MeshChangedHandle = NewMesh->OnRenderMeshChanged.AddWeakLambda(this, [this] { MarkRenderStateDirty(); });
    }
    MarkRenderStateDirty();
    return true;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
    const int32 AssetSlots = StaticMesh ? int32(StaticMesh->GetStaticMaterials().size()) : 0;
    // Overrides may outnumber the asset's slots: two slots with three overrides report 3.
    return std::max(AssetSlots, UMeshComponent::GetNumMaterials());
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
    // An empty override slot counts as no override, so the asset's material shows through.
    if (UMaterialInterface* Override = UMeshComponent::GetMaterial(ElementIndex))
    {
        return Override;
    }
    return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

FPrimitiveSceneProxy* UStaticMeshComponent::CreateSceneProxy()
{
    // The asset is tested before its render mesh is read. A mesh without triangles gets no proxy.
    if (!SceneProxyFactory || !StaticMesh || StaticMesh->GetRenderMesh().TriangleCount() == 0)
    {
        return nullptr;
    }
    return SceneProxyFactory(this);
}

FBoxSphereBounds UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    // Serves two cases: no asset, and an asset whose mesh has no vertices.
    const FBoxSphereBounds Fallback = UMeshComponent::CalcBounds(LocalToWorld);
    return StaticMesh ? CalcRenderMeshBounds(StaticMesh->GetRenderMesh(), LocalToWorld, Fallback) : Fallback;
}

void UStaticMeshComponent::BeginDestroy()
{
    if (StaticMesh)
    {
        // Unsubscribes while the asset reference is still at hand, before the base class tears
        // down.
        StaticMesh->OnRenderMeshChanged.Remove(MeshChangedHandle);
    }
    MeshChangedHandle.Reset();
    UMeshComponent::BeginDestroy();
}

FBoxSphereBounds CalcRenderMeshBounds(const UE::Geometry::FDynamicMesh3& Mesh, const FTransform& LocalToWorld,
                                      const FBoxSphereBounds& Fallback)
{
    if (Mesh.VertexCount() == 0)
    {
        return Fallback;
    }
    FBox LocalBox(ForceInit);
    // Vertex IDs can have gaps after deletions, so the mesh's own iterator is used instead of
    // counting up to VertexCount.
    for (const int32 VertexID : Mesh.VertexIndicesItr())
    {
        LocalBox += Mesh.GetVertex(VertexID);
    }
    // The local box is transformed, not each vertex, so under rotation the result can be larger
    // than the mesh needs.
    return FBoxSphereBounds(LocalBox).TransformBy(LocalToWorld);
}
