#pragma once

// UStaticMeshComponent: shows a static mesh asset. Its material slots are the asset's unless the
// component overrides them; when the asset's render mesh is rebuilt the component rebuilds its proxy.

#include "Components/PrimitiveComponent.h"
#include "Engine/StaticMesh.h"

#include <functional>

class UStaticMeshComponent : public UMeshComponent
{
    OBJECT_BODY(UStaticMeshComponent, UMeshComponent)

public:
    /** Shows NewMesh (null shows nothing); false when it is already the one shown. */
    virtual bool SetStaticMesh(UStaticMesh* NewMesh);
    UStaticMesh* GetStaticMesh() const { return StaticMesh.Get(); }

    int32 GetNumMaterials() const override;
    /** The override material of the slot, else the asset's. */
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;

    FPrimitiveSceneProxy* CreateSceneProxy() override;
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
    void BeginDestroy() override;

    /** Set by the renderer: makes the proxy of a static-mesh component. */
    static std::function<FPrimitiveSceneProxy*(UStaticMeshComponent*)> SceneProxyFactory;

private:
    TObjectPtr<UStaticMesh> StaticMesh;
    FDelegateHandle MeshChangedHandle;
};

/** The bounds of a render mesh's vertices after LocalToWorld; Fallback's when it has none. */
FBoxSphereBounds CalcRenderMeshBounds(const UE::Geometry::FDynamicMesh3& Mesh, const FTransform& LocalToWorld,
                                      const FBoxSphereBounds& Fallback);
