#include "DynamicMeshSceneProxy.h"

#include "Components/DynamicMeshComponent.h"
#include "Materials/MaterialRegistry.h"
#include "Rendering/RenderCommands.h"

#include <cstddef>

FDynamicMeshSceneProxy::FDynamicMeshSceneProxy(UBaseDynamicMeshComponent* InComponent, FMeshRenderBuildOptions InOptions)
    : FPrimitiveSceneProxy(InComponent), MeshComponent(InComponent), Options(std::move(InOptions))
{
    LocalToWorld = InComponent->GetComponentTransform().ToMatrixWithScale();
    bWireframe = InComponent->GetEnableWireframeRenderPass();
    bShowSecondary = InComponent->GetSecondaryBuffersVisibility();
    SecondaryMaterial = InComponent->GetSecondaryRenderMaterial();
    if (const UE::Geometry::FDynamicMesh3* Mesh = InComponent->GetMesh())
    {
        Buffers.Build(*Mesh, Options);
    }
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        if (size_t(Range.MaterialIndex) >= Materials.size())
        {
            Materials.resize(size_t(Range.MaterialIndex) + 1);
        }
        Materials[size_t(Range.MaterialIndex)] = InComponent->GetRenderMaterial(Range.MaterialIndex);
    }
    EnqueueUpload(true);
}

void FDynamicMeshSceneProxy::EnqueueUpload(bool bReallocate)
{
    ENQUEUE_RENDER_COMMAND(FDynamicMeshSceneProxy_Upload)([this, bReallocate](FRHICommandListImmediate&) {
        const auto& Vertices = Buffers.GetVertices();
        if (Vao == 0)
        {
            glGenVertexArrays(1, &Vao);
            glGenBuffers(1, &Vbo);
            glBindVertexArray(Vao);
            glBindBuffer(GL_ARRAY_BUFFER, Vbo);
            const GLsizei Stride = sizeof(FMeshRenderVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FMeshRenderVertex, Position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FMeshRenderVertex, Normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FMeshRenderVertex, UV)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, Stride, reinterpret_cast<void*>(offsetof(FMeshRenderVertex, Color)));
            glBindVertexArray(0);
        }
        glBindBuffer(GL_ARRAY_BUFFER, Vbo);
        const GLsizeiptr Bytes = GLsizeiptr(Vertices.size() * sizeof(FMeshRenderVertex));
        if (bReallocate || int32(Vertices.size()) != UploadedVertexCount)
        {
            glBufferData(GL_ARRAY_BUFFER, Bytes, Vertices.data(), GL_DYNAMIC_DRAW);
        }
        else
        {
            glBufferSubData(GL_ARRAY_BUFFER, 0, Bytes, Vertices.data());
        }
        UploadedVertexCount = int32(Vertices.size());
    });
}

void FDynamicMeshSceneProxy::UpdateFromComponent(EMeshRenderAttributeFlags Flags)
{
    const UE::Geometry::FDynamicMesh3* Mesh = MeshComponent->GetMesh();
    if (!Mesh)
    {
        return;
    }
    if (HasAnyFlags(Flags, EMeshRenderAttributeFlags::SecondaryIndexBuffers))
    {
        if (auto* Component = Cast<UDynamicMeshComponent>(MeshComponent))
        {
            Options.SecondaryFilter = Component->GetSecondaryTriangleFilter();
        }
        Buffers.Build(*Mesh, Options);
        EnqueueUpload(false);
        return;
    }
    if (!Buffers.UpdateVertexData(*Mesh, Options, Flags))
    {
        MeshComponent->MarkRenderStateDirty();  // the triangles changed after all: rebuild the proxy
        return;
    }
    EnqueueUpload(false);
}

const UMaterial* FDynamicMeshSceneProxy::MaterialForRange(const FMeshDrawRange& Range) const
{
    UMaterialInterface* Material = nullptr;
    if (Range.bSecondary && SecondaryMaterial)
    {
        Material = SecondaryMaterial;
    }
    else if (size_t(Range.MaterialIndex) < Materials.size())
    {
        Material = Materials[size_t(Range.MaterialIndex)];
    }
    const UMaterial* Concrete = Cast<UMaterial>(Material);
    if (!Concrete)
    {
        if (const auto* Instance = Cast<UMaterialInstanceDynamic>(Material))
        {
            Concrete = Instance;
        }
    }
    return Concrete ? Concrete : FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}

void FDynamicMeshSceneProxy::Draw(const FMeshDrawContext& Context, bool bTranslucentPass)
{
    if (Vao == 0 || !bVisible)
    {
        return;
    }
    FMeshProgram& Program = Context.GL->Mesh;
    float Matrix[16];
    ToShaderMatrix(LocalToWorld * Context.WorldToClip, Matrix);
    glUniformMatrix4fv(Program.LocalToClip, 1, GL_FALSE, Matrix);
    ToShaderMatrix(LocalToWorld, Matrix);
    glUniformMatrix4fv(Program.LocalToWorld, 1, GL_FALSE, Matrix);
    glUniform1i(Program.Wireframe, bWireframe ? 1 : 0);
    glBindVertexArray(Vao);
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        if (Range.bSecondary && !bShowSecondary)
        {
            continue;
        }
        const bool bTranslucent = Context.GL->BindMaterial(MaterialForRange(Range));
        const bool bWireframeView = Context.ViewMode == EViewModeIndex::Wireframe;
        if (bWireframeView ? bTranslucentPass : bTranslucent != bTranslucentPass)
        {
            continue;
        }
        glDrawArrays(GL_TRIANGLES, Range.FirstVertex, Range.VertexCount);
    }
}

void FDynamicMeshSceneProxy::ReleaseResources()
{
    glDeleteBuffers(1, &Vbo);
    glDeleteVertexArrays(1, &Vao);
    Vbo = Vao = 0;
}
