#pragma once

// FDynamicMeshSceneProxy: draws a UBaseDynamicMeshComponent from its FMeshRenderBuffers. The CPU
// buffers are built on the game thread; uploads run as render commands.

#include "Components/BaseDynamicMeshComponent.h"
#include "GLResources.h"
#include "MeshRenderBuffers.h"
#include "PrimitiveSceneProxy.h"

class FDynamicMeshSceneProxy : public FPrimitiveSceneProxy, public IDynamicMeshRenderProxy
{
public:
    explicit FDynamicMeshSceneProxy(UBaseDynamicMeshComponent* InComponent, FMeshRenderBuildOptions InOptions);

    void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) override;
    void ReleaseResources() override;
    void UpdateFromComponent(EMeshRenderAttributeFlags Flags) override;

private:
    void EnqueueUpload(bool bReallocate);
    const UMaterial* MaterialForRange(const FMeshDrawRange& Range) const;

    UBaseDynamicMeshComponent* MeshComponent = nullptr;
    FMeshRenderBuildOptions Options;
    FMeshRenderBuffers Buffers;
    std::vector<TObjectPtr<UMaterialInterface>> Materials;
    TObjectPtr<UMaterialInterface> SecondaryMaterial;
    bool bWireframe = false;
    bool bShowSecondary = true;
    GLuint Vao = 0;
    GLuint Vbo = 0;
    int32 UploadedVertexCount = 0;
};
