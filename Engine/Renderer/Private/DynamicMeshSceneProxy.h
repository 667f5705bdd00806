#pragma once

// FDynamicMeshSceneProxy: draws a UBaseDynamicMeshComponent from its FMeshRenderBuffers as indexed
// triangles, one draw per range. The CPU buffers are built on the game thread; uploads run as render
// commands, at most one queued at a time, carrying every stream changed since the last one.

#include "Components/BaseDynamicMeshComponent.h"
#include "GLResources.h"
#include "MeshRenderBuffers.h"
#include "PrimitiveSceneProxy.h"

class FDynamicMeshSceneProxy : public FPrimitiveSceneProxy, public IDynamicMeshRenderProxy
{
public:
    explicit FDynamicMeshSceneProxy(UBaseDynamicMeshComponent* InComponent, FMeshRenderBuildOptions InOptions);
    /** Draws Mesh for a component of another kind (static or procedural): range material i is
        SlotMaterials[i]; partial updates do not apply, a change rebuilds the proxy. */
    FDynamicMeshSceneProxy(UPrimitiveComponent* InComponent, const UE::Geometry::FDynamicMesh3& Mesh,
                           const std::vector<UMaterialInterface*>& SlotMaterials, FMeshRenderBuildOptions InOptions);

    void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) override;
    void ReleaseResources() override;
    void UpdateFromComponent(EMeshRenderAttributeFlags Flags) override;
    /** Rewrites and uploads the streams of those vertices' render vertices only. */
    void UpdateVerticesFromComponent(EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices) override;

    /** Rewrites and uploads those triangles' slots and the render vertices they and MovedVertices use. */
    bool UpdateTrianglesFromComponent(const std::vector<int32>& Triangles, const std::vector<int32>& MovedVertices) override;

    const FMeshRenderBuffers& GetBuffers() const { return Buffers; }

private:
    enum EStream : uint8
    {
        PositionStream,
        NormalStream,
        UVStream,
        ColorStream,
        CornerStream,
        StreamCount,
    };

    /** Game thread: marks streams (and the index buffer) for the next upload command. */
    void QueueUpload(EMeshRenderAttributeFlags Streams, bool bIndices);
    /** Render thread: sends the marked data. */
    void UploadPending();
    /** Render thread: sends what topology updates rewrote, unless the whole streams go anyway. */
    void UploadTopologyRuns(bool bResized);
    void CreateVertexArray();
    void ResolveRangeMaterials();
    const UMaterial* MaterialForRange(const FMeshDrawRange& Range) const;

    UBaseDynamicMeshComponent* MeshComponent = nullptr;
    FMeshRenderBuildOptions Options;
    FMeshRenderBuffers Buffers;
    std::vector<TObjectPtr<UMaterialInterface>> Materials;
    TObjectPtr<UMaterialInterface> SecondaryMaterial;
    /** The concrete material of each draw range. */
    std::vector<const UMaterial*> RangeMaterials;
    bool bWireframe = false;
    bool bShowSecondary = true;

    EMeshRenderAttributeFlags PendingStreams = EMeshRenderAttributeFlags::None;
    /** Streams of which only the render vertices [PartialFirst, PartialEnd) changed. */
    EMeshRenderAttributeFlags PartialStreams = EMeshRenderAttributeFlags::None;
    int32 PartialFirst = 0;
    int32 PartialEnd = 0;
    /** What topology updates rewrote since the last upload. */
    FMeshRenderDirty DirtyTopology;
    bool bPendingIndices = false;
    bool bUploadQueued = false;
    GLuint Vao = 0;
    GLuint Vbos[StreamCount] = {0, 0, 0, 0, 0};
    GLuint Ibo = 0;
    size_t UploadedVertices = 0;
    size_t UploadedIndices = 0;
};
