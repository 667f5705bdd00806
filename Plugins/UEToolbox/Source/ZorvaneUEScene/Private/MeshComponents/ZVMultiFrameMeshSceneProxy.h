#pragma once

// FZVMultiFrameMeshSceneProxy: one set of render buffers per frame of a UZVMultiFrameMeshComponent,
// all built and uploaded when the proxy is made (render command "FMultiFrameMeshSceneProxy_UploadFrame"
// per frame with triangles), so switching frames only changes which set is drawn.

#include "HAL/CriticalSection.h"
#include "MeshComponents/ZVMeshRenderBuffers.h"
#include "PrimitiveSceneProxy.h"

#include <memory>
#include <vector>

class UZVMultiFrameMeshComponent;

class FZVMultiFrameMeshSceneProxy : public FPrimitiveSceneProxy
{
public:
    /** Builds every frame's buffers with Material (the default surface material when null). */
    FZVMultiFrameMeshSceneProxy(UZVMultiFrameMeshComponent* InComponent, UMaterialInterface* Material, int32 InitialVisibleFrame);
    ~FZVMultiFrameMeshSceneProxy() override;

    /** Draws the visible frame, clamped to the frames held, when it has triangles. */
    void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) override;
    void ReleaseResources() override;

    /** Any thread. */
    void SetVisibleFrame(int32 FrameIndex);
    int32 GetVisibleFrame() const;

    int32 GetNumFrames() const { return int32(Frames.size()); }
    const FZVMeshRenderBuffers* GetFrameBuffers(int32 FrameIndex) const { return Frames[size_t(FrameIndex)].get(); }

private:
    std::vector<std::unique_ptr<FZVMeshRenderBuffers>> Frames;
    mutable FCriticalSection VisibleFrameLock;
    int32 VisibleFrame = 0;
};
