#pragma once

// UZVMultiFrameMeshComponent: holds a sequence of dense meshes (frames) and draws one of them: the
// override frame when one is set (wrapping around the frame count), else the current frame. All
// frames are uploaded with the proxy, so changing frames never rebuilds render data. The owner fills
// Frames and LocalBounds directly, then calls MarkRenderStateDirty.

#include "Components/PrimitiveComponent.h"
#include "ZorvaneCore/DenseMesh.h"

#include <vector>

class UZVMultiFrameMeshComponent : public UMeshComponent
{
    OBJECT_BODY(UZVMultiFrameMeshComponent, UMeshComponent)

public:
    /** BaseMaterial starts as the default surface material. */
    UZVMultiFrameMeshComponent();

    /** Negative values mean no override (-1); an equal value does nothing. */
    void SetOverrideFrameIndex(int32 NewIndex);
    void ClearOverrideFrameIndex();
    /** Clamped to the frames held (0 without frames); an equal value does nothing. */
    void SetCurrentFrameIndex(int32 NewIndex);
    int32 GetCurrentFrameIndex() const { return CurrentFrameIndex; }
    int32 GetNumFrames() const { return int32(Frames.size()); }
    /** Override modulo the frame count when set, else the clamped current index; 0 without frames. */
    int32 GetVisibleFrameIndex() const;
    /** Stores Material and recreates the proxy, even when unchanged. */
    void SetBaseMaterial(UMaterialInterface* Material);

    /** Hands the visible frame to the proxy, if there is one, without recreating it. */
    virtual void UpdateVisibleFrame();

    /** One slot: BaseMaterial. */
    int32 GetNumMaterials() const override { return 1; }
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    /** Slot 0 only: a different material becomes BaseMaterial and recreates the proxy. */
    void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;

    /** Null without frames or when the first frame has no triangles. */
    FPrimitiveSceneProxy* CreateSceneProxy() override;
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

    int32 OverrideFrameIndex = -1;
    TObjectPtr<UMaterialInterface> BaseMaterial;
    std::vector<ZV::DenseMesh> Frames;
    FBox LocalBounds;

protected:
    int32 CurrentFrameIndex = 0;
};
