/*
 * Draws a component's mesh from render buffers that are built once, in the constructor, and
 * uploaded on the render thread. An empty or refused mesh leaves the buffers null, and drawing and
 * releasing then do nothing. The destructor hands the buffers on, so their release follows the
 * queued upload.
 */
#include "MeshComponents/ZVDenseMeshSceneProxy.h"

#include "MeshComponents/ZVMeshComponent.h"
#include "Rendering/RenderCommands.h"

FZVDenseMeshSceneProxy::FZVDenseMeshSceneProxy(UZVMeshComponent* InComponent, bool bInUseDynamicDrawPath)
    : FPrimitiveSceneProxy(InComponent), bUseDynamicDrawPath(bInUseDynamicDrawPath)
{
    LocalToWorld = InComponent->GetComponentTransform().ToMatrixWithScale();
    const ZV::DenseMesh* Mesh = InComponent->GetMesh();
    if (!Mesh || Mesh->TriangleCount() == 0)
    {
        return;
    }
    Buffers = std::make_unique<FZVMeshRenderBuffers>();
    if (!Buffers->Build(*Mesh))
    {
        Buffers.reset();
        return;
    }
    // The buffers outlive any queued upload: their release is queued behind it.
    FZVMeshRenderBuffers* Target = Buffers.get();
    if (IsInRenderingThread())
    {
        Target->Upload();
        return;
    }
    // The command captures a plain pointer rather than this, so it needs only the buffers to stay
    // alive, not the proxy.
    ENQUEUE_RENDER_COMMAND(FDenseMeshSceneProxy_Upload)([Target](FRHICommandListImmediate&) { Target->Upload(); });
}

FZVDenseMeshSceneProxy::~FZVDenseMeshSceneProxy()
{
    DestroyRenderBuffers(std::move(Buffers));
}

void FZVDenseMeshSceneProxy::Draw(const FMeshDrawContext& Context, bool bTranslucentPass)
{
    if (bVisible && Buffers && Buffers->GetTriangleCount() > 0)
    {
        Buffers->GPU.Draw(Context, LocalToWorld, nullptr, bTranslucentPass);
    }
}

void FZVDenseMeshSceneProxy::ReleaseResources()
{
    if (Buffers)
    {
        Buffers->Release();
    }
}
