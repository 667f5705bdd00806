/*
 * Holds a mesh and turns it into a scene proxy when it has triangles, and into none otherwise. The
 * bounds helper is shared with the multi-frame component.
 */
#include "MeshComponents/ZVMeshComponent.h"

#include "MeshComponents/ZVDenseMeshSceneProxy.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVMeshComponent, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_DefaultToInstanced)
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(bUseDynamicDrawPath, CPF_Edit | CPF_BlueprintVisible)
    OBJECT_FUNCTION(GetUseDynamicDrawPath)
    OBJECT_FUNCTION(SetUseDynamicDrawPath)
END_OBJECT_CLASS()

FBoxSphereBounds ZVScaledMeshBounds(const FBox& LocalBounds, const FTransform& LocalToWorld, float BoundsScale)
{
    FBoxSphereBounds Bounds = FBoxSphereBounds(LocalBounds).TransformBy(LocalToWorld);
    // The centre stays put while box and sphere grow alike: with a scale of 2, an extent of 10
    // becomes 20.
    Bounds.BoxExtent = Bounds.BoxExtent * double(BoundsScale);
    Bounds.SphereRadius *= double(BoundsScale);
    return Bounds;
}

UZVMeshComponent::UZVMeshComponent() : Mesh(std::make_unique<ZV::DenseMesh>())
{
}

void UZVMeshComponent::SetUseDynamicDrawPath(bool bEnable)
{
    if (bUseDynamicDrawPath != bEnable)
    {
        bUseDynamicDrawPath = bEnable;
        // The proxy copies the flag when it is made, so a change needs a new proxy.
        MarkRenderStateDirty();
    }
}

FPrimitiveSceneProxy* UZVMeshComponent::CreateSceneProxy()
{
    if (!Mesh || Mesh->TriangleCount() == 0)
    {
        return nullptr;
    }
    return new FZVDenseMeshSceneProxy(this, bUseDynamicDrawPath);
}

FBoxSphereBounds UZVMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    return ZVScaledMeshBounds(LocalBounds, LocalToWorld, BoundsScale);
}
