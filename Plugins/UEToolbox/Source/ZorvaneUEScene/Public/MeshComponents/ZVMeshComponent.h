#pragma once

// UZVMeshComponent: draws one ZV::DenseMesh as it is, without converting it to an engine mesh.
// The owner fills the mesh and the local bounds directly, then calls MarkRenderStateDirty so that the
// proxy is rebuilt from them.

#include "Components/PrimitiveComponent.h"
#include "ZorvaneCore/DenseMesh.h"

#include <memory>

class UZVMeshComponent : public UMeshComponent
{
    OBJECT_BODY(UZVMeshComponent, UMeshComponent)

public:
    UZVMeshComponent();

    bool GetUseDynamicDrawPath() const { return bUseDynamicDrawPath; }
    /** A change recreates the proxy. */
    void SetUseDynamicDrawPath(bool bEnable);

    /** Null when the component has no triangles to draw. */
    FPrimitiveSceneProxy* CreateSceneProxy() override;
    /** The local bounds in world space, box extent and sphere radius scaled by BoundsScale. */
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

    const ZV::DenseMesh* GetMesh() const { return Mesh.get(); }
    ZV::DenseMesh* GetMesh() { return Mesh.get(); }

    bool bUseDynamicDrawPath = false;
    /** Never null. */
    std::unique_ptr<ZV::DenseMesh> Mesh;
    /** Invalid until the owner sets it. */
    FBox LocalBounds;
};

/** LocalBounds in world space with extent and radius scaled, shared by the dense-mesh components. */
FBoxSphereBounds ZVScaledMeshBounds(const FBox& LocalBounds, const FTransform& LocalToWorld, float BoundsScale);
