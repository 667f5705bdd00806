/*
 * Holds one buffer set per frame and draws the one selected by a lock-guarded index. The
 * constructor builds and uploads the frames, after which the frame list keeps its size until
 * destruction, so switching costs only an index write. Destruction passes each set on for release
 * on the render thread.
 */
#include "MeshComponents/ZVMultiFrameMeshSceneProxy.h"

#include "Materials/MaterialRegistry.h"
#include "MeshComponents/ZVMultiFrameMeshComponent.h"
#include "Rendering/RenderCommands.h"

#include <algorithm>

FZVMultiFrameMeshSceneProxy::FZVMultiFrameMeshSceneProxy(UZVMultiFrameMeshComponent* InComponent, UMaterialInterface* Material,
                                                         int32 InitialVisibleFrame)
    : FPrimitiveSceneProxy(InComponent), VisibleFrame(InitialVisibleFrame)
{
    LocalToWorld = InComponent->GetComponentTransform().ToMatrixWithScale();
    UMaterialInterface* FrameMaterial = Material ? Material : FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
    Frames.reserve(InComponent->Frames.size());
    for (const ZV::DenseMesh& Frame : InComponent->Frames)
    {
        auto Buffers = std::make_unique<FZVMeshRenderBuffers>();
        Buffers->Material = FrameMaterial;
        // A frame that is empty or refused still gets its entry below, so that indices here match
        // the component's frames; drawing it does nothing.
        if (Frame.TriangleCount() > 0 && Buffers->Build(Frame))
        {
            // The plain pointer stays valid when the set moves into Frames, because only the
            // owning pointer moves. The destructor queues the release behind this upload.
            FZVMeshRenderBuffers* Target = Buffers.get();
            if (IsInRenderingThread())
            {
                Target->Upload();
            }
            else
            {
                ENQUEUE_RENDER_COMMAND(FMultiFrameMeshSceneProxy_UploadFrame)([Target](FRHICommandListImmediate&) { Target->Upload(); });
            }
        }
        Frames.push_back(std::move(Buffers));
    }
}

FZVMultiFrameMeshSceneProxy::~FZVMultiFrameMeshSceneProxy()
{
    for (std::unique_ptr<FZVMeshRenderBuffers>& Buffers : Frames)
    {
        DestroyRenderBuffers(std::move(Buffers));
    }
}

void FZVMultiFrameMeshSceneProxy::SetVisibleFrame(int32 FrameIndex)
{
    FScopeLock Lock(&VisibleFrameLock);
    VisibleFrame = FrameIndex;
}

int32 FZVMultiFrameMeshSceneProxy::GetVisibleFrame() const
{
    FScopeLock Lock(&VisibleFrameLock);
    return VisibleFrame;
}

void FZVMultiFrameMeshSceneProxy::Draw(const FMeshDrawContext& Context, bool bTranslucentPass)
{
    int32 FrameIndex = 0;
    int32 FrameCount = 0;
    {
        // The lock covers just the copy, so SetVisibleFrame never waits for a draw call.
        FScopeLock Lock(&VisibleFrameLock);
        FrameIndex = VisibleFrame;
        FrameCount = int32(Frames.size());
    }
    if (!bVisible || FrameCount == 0)
    {
        return;
    }
    // SetVisibleFrame stores its index unchecked, so the range is enforced here: index 7 with 5
    // frames draws frame 4.
    const FZVMeshRenderBuffers* Buffers = Frames[size_t(std::clamp(FrameIndex, 0, FrameCount - 1))].get();
    if (Buffers && Buffers->GetTriangleCount() > 0)
    {
        Buffers->GPU.Draw(Context, LocalToWorld, Buffers->Material, bTranslucentPass);
    }
}

void FZVMultiFrameMeshSceneProxy::ReleaseResources()
{
    for (const std::unique_ptr<FZVMeshRenderBuffers>& Buffers : Frames)
    {
        if (Buffers)
        {
            Buffers->Release();
        }
    }
}
