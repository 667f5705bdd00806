/*
 * Keeps one indexed triangle mesh in GL buffers and draws it in the pass its material belongs to.
 * Upload creates the GL objects once and refills them on later calls, Draw takes its program and
 * material state from FGLResources, and Release returns everything to the state before the first
 * upload. A zero Vao means there is nothing on the GPU, and each method tests it before relying on
 * the buffers.
 */
#include "IndexedMeshGPUBuffers.h"

#include "GLResources.h"
#include "Materials/MaterialRegistry.h"

namespace
{
// Without a renderer there is no GL context to talk to.
bool HasLiveContext()
{
    return FOpenGLRenderer::Get() != nullptr;
}

template <typename T>
void FillArrayBuffer(GLuint Buffer, const std::vector<T>& Data)
{
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Data.size() * sizeof(T)), Data.data(), GL_STATIC_DRAW);
}

// Anything that is not a UMaterial falls back to the registry's default surface, so a mesh without
// a usable material still draws.
const UMaterial* ConcreteMaterial(UMaterialInterface* Material)
{
    if (const UMaterial* Concrete = Cast<UMaterial>(Material))
    {
        return Concrete;
    }
    return FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}
}

FIndexedMeshGPUBuffers::~FIndexedMeshGPUBuffers()
{
    // The renderer may be gone before the mesh is; GL must not be called then.
    if (Vao != 0 && HasLiveContext())
    {
        Release();
    }
}

void FIndexedMeshGPUBuffers::Upload(const std::vector<FVector3f>& Positions, const std::vector<FPackedTangentUVVertex>& TangentsUVs,
                                    const std::vector<std::array<uint8, 4>>& Colors, const std::vector<uint32>& Indices)
{
    // Recorded before the context test, so the mesh counts as uploaded even without a renderer;
    // Vao stays 0 then and Draw returns early.
    UploadedIndexCount = int32(Indices.size());
    bUploaded = true;
    if (!HasLiveContext())
    {
        return;
    }
    if (Vao == 0)
    {
        glGenVertexArrays(1, &Vao);
        glGenBuffers(3, Vbos);
        glGenBuffers(1, &Ibo);
        glBindVertexArray(Vao);
        glBindBuffer(GL_ARRAY_BUFFER, Vbos[0]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FVector3f), nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, Vbos[1]);
        const GLsizei Stride = sizeof(FPackedTangentUVVertex);
        glEnableVertexAttribArray(1);  // the mesh program's normal is the frame's Z axis
        glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, Stride, reinterpret_cast<void*>(offsetof(FPackedTangentUVVertex, TangentZ)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FPackedTangentUVVertex, UV)));
        glBindBuffer(GL_ARRAY_BUFFER, Vbos[2]);
        glEnableVertexAttribArray(3);
        // Normalized bytes: 255 reaches the shader as 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Ibo);  // recorded in the vertex array
        glBindVertexArray(0);
    }
    FillArrayBuffer(Vbos[0], Positions);
    FillArrayBuffer(Vbos[1], TangentsUVs);
    FillArrayBuffer(Vbos[2], Colors);
    if (!Indices.empty())
    {
        // The index buffer binding belongs to the vertex array, so binding Vao makes Ibo the
        // target of the upload. Empty indices leave the old data in place, but the zero count
        // stops Draw from reading it.
        glBindVertexArray(Vao);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(Indices.size() * sizeof(uint32)), Indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
    }
}

void FIndexedMeshGPUBuffers::Draw(const FMeshDrawContext& Context, const FMatrix& LocalToWorld, UMaterialInterface* Material,
                                  bool bTranslucentPass) const
{
    if (Vao == 0 || UploadedIndexCount == 0)
    {
        return;
    }
    const UMaterial* Concrete = ConcreteMaterial(Material);
    const bool bWireframeView = Context.ViewMode == EViewModeIndex::Wireframe;
    // The wireframe view draws every material in the opaque pass and skips the translucent one, so
    // no mesh is drawn twice. In other views the material's translucency has to match the pass.
    if (bWireframeView ? bTranslucentPass : FGLResources::IsTranslucent(Concrete) != bTranslucentPass)
    {
        return;
    }
    const FMeshProgram& Program = Context.GL->UseMeshProgram(bWireframeView, false);
    Context.GL->BindMaterial(Concrete);
    float Matrix[16];
    // Local to world comes first in the product, as the engine's matrices apply from left to
    // right. The array can be reused below because glUniformMatrix4fv copies it.
    ToShaderMatrix(LocalToWorld * Context.WorldToClip, Matrix);
    glUniformMatrix4fv(Program.LocalToClip, 1, GL_FALSE, Matrix);
    ToShaderMatrix(LocalToWorld, Matrix);
    glUniformMatrix4fv(Program.LocalToWorld, 1, GL_FALSE, Matrix);
    // Clears a value that an earlier draw with the same program may have left set.
    glUniform1i(Program.Wireframe, 0);
    glBindVertexArray(Vao);
    glDrawElements(GL_TRIANGLES, UploadedIndexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void FIndexedMeshGPUBuffers::Release()
{
    if (Vao != 0 && HasLiveContext())
    {
        glDeleteBuffers(3, Vbos);
        glDeleteBuffers(1, &Ibo);
        glDeleteVertexArrays(1, &Vao);
    }
    // Runs without a context too: the zeroed handles make a second Release harmless and let a
    // later Upload create new objects.
    Vao = Ibo = 0;
    Vbos[0] = Vbos[1] = Vbos[2] = 0;
    UploadedIndexCount = 0;
    bUploaded = false;
}
