#pragma once

// FZVDenseMeshSceneProxy: draws a UZVMeshComponent's dense mesh from one set of render buffers,
// built when the proxy is made and uploaded by the render command "FDenseMeshSceneProxy_Upload".

#include "MeshComponents/ZVMeshRenderBuffers.h"
#include "PrimitiveSceneProxy.h"

#include <memory>

class UZVMeshComponent;

class FZVDenseMeshSceneProxy : public FPrimitiveSceneProxy
{
public:
    /** Builds buffers from the component's mesh (none when it has no triangles) and queues their upload. */
    FZVDenseMeshSceneProxy(UZVMeshComponent* InComponent, bool bInUseDynamicDrawPath);
    ~FZVDenseMeshSceneProxy() override;

    /** Always with the default surface material; both draw paths issue the same draw here. */
    void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) override;
    void ReleaseResources() override;

    const FZVMeshRenderBuffers* GetRenderBuffers() const { return Buffers.get(); }
    bool UsesDynamicDrawPath() const { return bUseDynamicDrawPath; }

private:
    std::unique_ptr<FZVMeshRenderBuffers> Buffers;
    bool bUseDynamicDrawPath = false;
};
