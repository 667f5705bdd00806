#pragma once

// UBaseDynamicMeshComponent: what every drawn dynamic mesh shares: the display settings (override and
// secondary materials, colour override, flat shading, wireframe, barycentric UV channel, tangents,
// shadows), the material set and the collision flags. Setters that change how the mesh draws mark the
// render state dirty, so the renderer rebuilds the proxy at the end of the frame.

#include "Components/DynamicMeshRenderTypes.h"
#include "Components/PrimitiveComponent.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <memory>

namespace UE::Geometry
{
class FDynamicMeshAABBTree3;
}

class UBaseDynamicMeshComponent : public UMeshComponent
{
    OBJECT_BODY(UBaseDynamicMeshComponent, UMeshComponent)

    UBaseDynamicMeshComponent();
    ~UBaseDynamicMeshComponent() override;

    /** Traces the mesh's triangles (either side), through a tree built on the first trace after the
        mesh changed. Game thread. */
    bool LineTraceComponent(FHitResult& OutHit, const FRay& WorldRay, double MaxDistance) const override;

    /** The mesh drawn, or null when there is none. */
    virtual const UE::Geometry::FDynamicMesh3* GetMesh() const { return nullptr; }
    /** Everything about the mesh may have changed: the proxy is rebuilt. */
    virtual void NotifyMeshUpdated();

    /** Draws every triangle with this material instead of the material set. */
    void SetOverrideRenderMaterial(UMaterialInterface* Material);
    void ClearOverrideRenderMaterial() { SetOverrideRenderMaterial(nullptr); }
    bool HasOverrideRenderMaterial(int32 ElementIndex) const { (void)ElementIndex; return OverrideRenderMaterial != nullptr; }
    UMaterialInterface* GetOverrideRenderMaterial(int32 ElementIndex) const { (void)ElementIndex; return OverrideRenderMaterial; }
    /** The material of the secondary triangles, when the component splits them off. */
    void SetSecondaryRenderMaterial(UMaterialInterface* Material);
    void ClearSecondaryRenderMaterial() { SetSecondaryRenderMaterial(nullptr); }
    UMaterialInterface* GetSecondaryRenderMaterial() const { return SecondaryRenderMaterial; }
    bool HasSecondaryRenderMaterial() const { return SecondaryRenderMaterial != nullptr; }
    void SetSecondaryBuffersVisibility(bool bSecondaryVisibility);
    bool GetSecondaryBuffersVisibility() const { return bDrawSecondaryBuffers; }

    void SetShadowsEnabled(bool bEnabled);
    bool GetShadowsEnabled() const { return bCastDynamicShadow; }
    void SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode Mode);
    EDynamicMeshComponentColorOverrideMode GetColorOverrideMode() const { return ColorMode; }
    void SetConstantOverrideColor(FColor Color);
    FColor GetConstantOverrideColor() const { return ConstantColor; }
    void SetVertexColorSpaceTransformMode(EDynamicMeshVertexColorTransformMode Mode);
    EDynamicMeshVertexColorTransformMode GetVertexColorSpaceTransformMode() const { return ColorSpaceMode; }
    void SetEnableFlatShading(bool bEnable);
    bool GetFlatShadingEnabled() const { return bEnableFlatShading; }
    void SetEnableWireframeRenderPass(bool bEnable);
    bool GetEnableWireframeRenderPass() const { return bExplicitShowWireframe; }
    /** Provides triangle barycentric coordinates in UV channel ChannelIndex (the wireframe overlay reads them). */
    void SetEnableBarycentricUVChannel(bool bEnable, int32 ChannelIndex = 1);
    bool GetBarycentricUVChannelEnabled() const { return bEnableBarycentricUVChannel; }
    int32 GetBarycentricUVChannelIndex() const { return BarycentricUVChannelIndex; }
    void SetTangentsType(EDynamicMeshComponentTangentsMode Mode);
    EDynamicMeshComponentTangentsMode GetTangentsType() const { return TangentsType; }

    /** Gives the component exactly these materials, one per slot; extra slots are removed. */
    void ConfigureMaterialSet(const std::vector<UMaterialInterface*>& NewMaterialSet);
    /** The material a triangle with this material id draws with: the override, else the default
        vertex-colour material while a colour override mode is on (and bEnableColorModeMaterial), else the slot. */
    UMaterialInterface* GetRenderMaterial(int32 MaterialIndex) const;

    /** Process-wide materials of every dynamic-mesh component: the one a colour override mode draws
        with, and the one wireframe views draw with. Null until the application sets them. */
    static void SetDefaultVertexColorMaterial(UMaterialInterface* Material);
    static UMaterialInterface* GetDefaultVertexColorMaterial();
    static void SetDefaultWireframeMaterial(UMaterialInterface* Material);
    static UMaterialInterface* GetDefaultWireframeMaterial();

    /** Collision is built from the mesh's triangles; bImmediateUpdate rebuilds it now. */
    void SetComplexAsSimpleCollisionEnabled(bool bEnabled, bool bImmediateUpdate = true);
    /** Rebuilds the collision (all of it, or only when something changed since the last build). */
    virtual void UpdateCollision(bool bOnlyIfPending = true);
    bool IsCollisionPending() const { return bCollisionDirty; }

    /** Set by the scene while a renderer proxy draws this component. */
    IDynamicMeshRenderProxy* RenderProxy = nullptr;

    /** Draws the barycentric wireframe over the surface. */
    bool bExplicitShowWireframe = false;
    /** When true the colour-override mode switches to the renderer's colour material. */
    bool bEnableColorModeMaterial = true;
    bool bEnableComplexCollision = false;
    ECollisionTraceFlag CollisionType = CTF_UseDefault;
    /** When true, collision rebuilds wait for an explicit UpdateCollision. */
    bool bDeferCollisionUpdates = false;
    bool bCollisionDirty = true;
    /** How many times the collision was rebuilt; tools read it to know when queries see new geometry. */
    int32 CollisionBuildCount = 0;

protected:
    /** The trace tree of the mesh, null until the first trace and after every mesh change. */
    mutable std::unique_ptr<UE::Geometry::FDynamicMeshAABBTree3> TraceTree;

    /** Marks the collision out of date, rebuilding at once unless updates are deferred. */
    void InvalidateCollision();

    TObjectPtr<UMaterialInterface> OverrideRenderMaterial;
    TObjectPtr<UMaterialInterface> SecondaryRenderMaterial;
    EDynamicMeshComponentColorOverrideMode ColorMode = EDynamicMeshComponentColorOverrideMode::None;
    EDynamicMeshVertexColorTransformMode ColorSpaceMode = EDynamicMeshVertexColorTransformMode::NoTransform;
    EDynamicMeshComponentTangentsMode TangentsType = EDynamicMeshComponentTangentsMode::Default;
    FColor ConstantColor = FColor(255, 255, 255, 255);
    int32 BarycentricUVChannelIndex = 1;
    bool bDrawSecondaryBuffers = true;
    bool bCastDynamicShadow = true;
    bool bEnableFlatShading = false;
    bool bEnableBarycentricUVChannel = false;
};
