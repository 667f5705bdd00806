/*
 * Turns a mesh into render buffers in main memory, copies them to OpenGL buffers and draws them
 * one range at a time. Constructors and the update methods rewrite the CPU side, record what
 * changed and queue one render command, which runs UploadPending. That upload picks the cheapest
 * route for each stream: the whole stream, one span of vertices, or scattered runs left by
 * topology changes. Draw does nothing until the first upload has made the vertex array. An update
 * that cannot be done in place either marks the component's render state dirty or returns false.
 */
#include "DynamicMeshSceneProxy.h"

#include "Components/DynamicMeshComponent.h"
#include "Materials/MaterialRegistry.h"
#include "Rendering/RenderCommands.h"

#include <algorithm>

namespace
{
// Reallocates when the element count changed, else rewrites in place.
template <typename T>
void UploadStream(GLenum Target, GLuint Buffer, const std::vector<T>& Data, size_t UploadedCount)
{
    // An element buffer binding belongs to the bound vertex array, so callers must bind theirs
    // before passing GL_ELEMENT_ARRAY_BUFFER.
    glBindBuffer(Target, Buffer);
    const GLsizeiptr Bytes = GLsizeiptr(Data.size() * sizeof(T));
    if (Data.size() != UploadedCount)
    {
        glBufferData(Target, Bytes, Data.data(), GL_DYNAMIC_DRAW);
    }
    else if (Bytes > 0)
    {
        glBufferSubData(Target, 0, Bytes, Data.data());
    }
}
/** Sends elements [First, End) of Data into a buffer that already holds all of it. */
template <typename T>
void UploadStreamRange(GLuint Buffer, const std::vector<T>& Data, int32 First, int32 End)
{
    // The clamp and the test below make an empty or inverted range send nothing, so callers may
    // pass a range that no vertex has widened yet.
    End = std::min(End, int32(Data.size()));
    if (First >= End)
    {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(First) * sizeof(T)), GLsizeiptr(size_t(End - First) * sizeof(T)), &Data[size_t(First)]);
}
/** Sorted, distinct items in runs [First, End), joining runs whose gap is small enough that one
    transfer beats two. */
std::vector<std::pair<int32, int32>> RunsOf(std::vector<int32>& Items)
{
    // Items 3, 4, 60 and 200 give the runs [3, 61) and [200, 201): 60 lies within 4 + 1 + 64,
    // while 200 is beyond 61 + 64. The untouched items inside a joined run are sent again, which
    // does no harm because the CPU array holds their current values.
    constexpr int32 JoinGap = 64;
    // Sorts the caller's vector in place. The loop only compares each item with the last run, so
    // it relies on this order; a repeated item falls inside that run and changes nothing.
    std::sort(Items.begin(), Items.end());
    std::vector<std::pair<int32, int32>> Runs;
    for (const int32 Item : Items)
    {
        if (!Runs.empty() && Item <= Runs.back().second + JoinGap)
        {
            Runs.back().second = std::max(Runs.back().second, Item + 1);
        }
        else
        {
            Runs.emplace_back(Item, Item + 1);
        }
    }
    return Runs;
}
/** Sends the runs' items (Width elements each) of Data into a buffer that already holds all of it. */
template <typename T>
void UploadRuns(GLenum Target, GLuint Buffer, const std::vector<T>& Data, const std::vector<std::pair<int32, int32>>& Runs, size_t Width)
{
    glBindBuffer(Target, Buffer);
    for (const auto& [First, End] : Runs)
    {
        // Runs count items while the buffer counts elements: run [2, 5) with a Width of 3 covers
        // elements 6 to 14. Stop is clamped so that a run reaching past the array sends only what
        // exists.
        const size_t Begin = size_t(First) * Width;
        const size_t Stop = std::min(Data.size(), size_t(End) * Width);
        if (Begin < Stop)
        {
            glBufferSubData(Target, GLintptr(Begin * sizeof(T)), GLsizeiptr((Stop - Begin) * sizeof(T)), &Data[Begin]);
        }
    }
}
} // namespace

// Builds the CPU buffers at once but touches no GL object, since those are made by the queued
// upload. A component without a mesh leaves the buffers empty, and Draw then has no ranges to loop
// over.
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
        // Materials is indexed by material index, not by range, so it grows to the highest index
        // in use. Ranges using only 0 and 3 give four entries with 1 and 2 left null.
        if (size_t(Range.MaterialIndex) >= Materials.size())
        {
            Materials.resize(size_t(Range.MaterialIndex) + 1);
        }
        Materials[size_t(Range.MaterialIndex)] = InComponent->GetRenderMaterial(Range.MaterialIndex);
    }
    // Needs Materials, SecondaryMaterial and the ranges, so it comes after all three are set.
    ResolveRangeMaterials();
    QueueUpload(EMeshRenderAttributeFlags::AllVertexAttribs, true);
}

// Leaves MeshComponent null. UpdateFromComponent and UpdateVerticesFromComponent therefore do
// nothing on such a proxy, and UpdateTrianglesFromComponent returns false.
FDynamicMeshSceneProxy::FDynamicMeshSceneProxy(UPrimitiveComponent* InComponent, const UE::Geometry::FDynamicMesh3& Mesh,
                                               const std::vector<UMaterialInterface*>& SlotMaterials, FMeshRenderBuildOptions InOptions)
    : FPrimitiveSceneProxy(InComponent), Options(std::move(InOptions))
{
    LocalToWorld = InComponent->GetComponentTransform().ToMatrixWithScale();
    Buffers.Build(Mesh, Options);
    Materials.assign(SlotMaterials.begin(), SlotMaterials.end());
    ResolveRangeMaterials();
    QueueUpload(EMeshRenderAttributeFlags::AllVertexAttribs, true);
}

void FDynamicMeshSceneProxy::QueueUpload(EMeshRenderAttributeFlags Streams, bool bIndices)
{
    // Requests add up until the command runs: positions marked first and colours marked later go
    // out in one upload. UploadPending clears bUploadQueued, after which the next request queues a
    // new command.
    PendingStreams = PendingStreams | Streams;
    bPendingIndices = bPendingIndices || bIndices;
    if (bUploadQueued)
    {
        return;
    }
    bUploadQueued = true;
    // The command holds a plain pointer to this proxy, so the proxy must still exist when the
    // command runs.
    ENQUEUE_RENDER_COMMAND(FDynamicMeshSceneProxy_Upload)([this](FRHICommandListImmediate&) { UploadPending(); });
}

void FDynamicMeshSceneProxy::CreateVertexArray()
{
    glGenVertexArrays(1, &Vao);
    glGenBuffers(StreamCount, Vbos);
    glGenBuffers(1, &Ibo);
    glBindVertexArray(Vao);
    const struct
    {
        // The EStream value serves both as index into Vbos and as attribute location, so
        // reordering the enum means changing the mesh vertex shader's locations too. Colour bytes
        // are normalised, 255 arriving as 1.0, while corner numbers arrive as their plain value.
        EStream Stream;
        GLint Components;
        GLenum Type;
        GLboolean bNormalized;
    } Layout[] = {
        {PositionStream, 3, GL_FLOAT, GL_FALSE},
        {NormalStream, 3, GL_FLOAT, GL_FALSE},
        {UVStream, 2, GL_FLOAT, GL_FALSE},
        {ColorStream, 4, GL_UNSIGNED_BYTE, GL_TRUE},
        {CornerStream, 1, GL_UNSIGNED_BYTE, GL_FALSE},
    };
    for (const auto& Attribute : Layout)
    {
        // glVertexAttribPointer records whichever array buffer is bound at the call, so each
        // stream's buffer has to be bound first.
        glBindBuffer(GL_ARRAY_BUFFER, Vbos[Attribute.Stream]);
        glEnableVertexAttribArray(GLuint(Attribute.Stream));
        glVertexAttribPointer(GLuint(Attribute.Stream), Attribute.Components, Attribute.Type, Attribute.bNormalized, 0, nullptr);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Ibo);  // recorded in the vertex array
}

// Runs in a fixed order: partial spans, topology runs, whole streams, then the bookkeeping.
// UploadedVertices and UploadedIndices keep the previous sizes until the end, because each step
// compares against them to choose between reallocating and rewriting.
void FDynamicMeshSceneProxy::UploadPending()
{
    if (Vao == 0)
    {
        CreateVertexArray();
    }
    glBindVertexArray(Vao);
    // A stream whose size moved (the buffers were rebuilt, or their room grown, since the last
    // upload) goes whole.
    const size_t Vertices = Buffers.GetPositions().size();
    const bool bResized = Vertices != UploadedVertices;
    // A changed vertex count makes every stream wanted, whatever was marked, because the old GL
    // storage no longer has the right size.
    auto Wants = [&](EMeshRenderAttributeFlags Flag) { return bResized || HasAnyFlags(PendingStreams, Flag); };
    if (!bResized)
    {
        const struct
        {
            EMeshRenderAttributeFlags Flag;
            EStream Stream;
        } Partial[] = {{EMeshRenderAttributeFlags::Positions, PositionStream}, {EMeshRenderAttributeFlags::VertexNormals, NormalStream}};
        for (const auto& Entry : Partial)
        {
            // A stream that is also going whole is skipped here, as the whole upload covers the
            // span.
            if (HasAnyFlags(PartialStreams, Entry.Flag) && !Wants(Entry.Flag))
            {
                Entry.Stream == PositionStream ? UploadStreamRange(Vbos[PositionStream], Buffers.GetPositions(), PartialFirst, PartialEnd)
                                               : UploadStreamRange(Vbos[NormalStream], Buffers.GetNormals(), PartialFirst, PartialEnd);
            }
        }
    }
    PartialStreams = EMeshRenderAttributeFlags::None;
    PartialFirst = PartialEnd = 0;
    // Has to come before bPendingIndices and UploadedIndices are updated below, since it reads
    // both to see whether the index buffer is going whole.
    UploadTopologyRuns(bResized);
    if (Wants(EMeshRenderAttributeFlags::Positions))
    {
        UploadStream(GL_ARRAY_BUFFER, Vbos[PositionStream], Buffers.GetPositions(), UploadedVertices);
    }
    if (Wants(EMeshRenderAttributeFlags::VertexNormals))
    {
        UploadStream(GL_ARRAY_BUFFER, Vbos[NormalStream], Buffers.GetNormals(), UploadedVertices);
    }
    if (Wants(EMeshRenderAttributeFlags::VertexUVs))
    {
        UploadStream(GL_ARRAY_BUFFER, Vbos[UVStream], Buffers.GetUVs(), UploadedVertices);
    }
    if (Wants(EMeshRenderAttributeFlags::VertexColors))
    {
        UploadStream(GL_ARRAY_BUFFER, Vbos[ColorStream], Buffers.GetColors(), UploadedVertices);
    }
    if (bResized)
    {
        UploadStream(GL_ARRAY_BUFFER, Vbos[CornerStream], Buffers.GetCornerNumbers(), UploadedVertices);  // fixed by the build
    }
    if (bPendingIndices || Buffers.GetIndices().size() != UploadedIndices)
    {
        UploadStream(GL_ELEMENT_ARRAY_BUFFER, Ibo, Buffers.GetIndices(), UploadedIndices);
    }
    // Unbinding keeps later element buffer binds elsewhere from being recorded into this vertex
    // array.
    glBindVertexArray(0);
    UploadedVertices = Vertices;
    UploadedIndices = Buffers.GetIndices().size();
    PendingStreams = EMeshRenderAttributeFlags::None;
    bPendingIndices = false;
    bUploadQueued = false;
}

// Handles the triangle order first and the vertex streams second; either step can fail, and then
// the render state is marked dirty and the method stops. Without a component or mesh it does
// nothing.
void FDynamicMeshSceneProxy::UpdateFromComponent(EMeshRenderAttributeFlags Flags)
{
    const UE::Geometry::FDynamicMesh3* Mesh = MeshComponent ? MeshComponent->GetMesh() : nullptr;
    if (!Mesh)
    {
        return;
    }
    if (HasAnyFlags(Flags, EMeshRenderAttributeFlags::SecondaryIndexBuffers))
    {
        // Only a UDynamicMeshComponent supplies a filter here; for other components the filter
        // already in Options stays in use.
        if (auto* Component = Cast<UDynamicMeshComponent>(MeshComponent))
        {
            Options.SecondaryFilter = Component->GetSecondaryTriangleFilter();
        }
        if (!Buffers.UpdateTriangleOrder(*Mesh, Options))
        {
            MeshComponent->MarkRenderStateDirty();  // the triangles changed after all: rebuild the proxy
            return;
        }
        // Draw looks up RangeMaterials by range index, so the list has to be rebuilt whenever the
        // ranges may have changed.
        ResolveRangeMaterials();
        QueueUpload(EMeshRenderAttributeFlags::None, true);
    }
    EMeshRenderAttributeFlags Streams = Flags & EMeshRenderAttributeFlags::AllVertexAttribs;
    // Flat shading keeps only positions, UVs and colours. A change of normals alone then leaves
    // Streams empty, and no vertex data is rewritten.
    if (Options.bFlatShading)
    {
        Streams = Streams & (EMeshRenderAttributeFlags::Positions | EMeshRenderAttributeFlags::VertexUVs |
                             EMeshRenderAttributeFlags::VertexColors);
    }
    if (Streams == EMeshRenderAttributeFlags::None)
    {
        return;
    }
    if (!Buffers.UpdateVertexData(*Mesh, Options, Streams))
    {
        MeshComponent->MarkRenderStateDirty();
        return;
    }
    QueueUpload(Streams, false);
}

// Takes the narrow route only when the flags hold positions or normals and nothing that must go
// whole. Positions together with colours, for example, fall back to UpdateFromComponent, as does a
// missing mesh, which returns there.
void FDynamicMeshSceneProxy::UpdateVerticesFromComponent(EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices)
{
    const UE::Geometry::FDynamicMesh3* Mesh = MeshComponent ? MeshComponent->GetMesh() : nullptr;
    EMeshRenderAttributeFlags Streams = Flags & (EMeshRenderAttributeFlags::Positions | EMeshRenderAttributeFlags::VertexNormals);
    if (Options.bFlatShading)
    {
        Streams = Streams & EMeshRenderAttributeFlags::Positions;
    }
    const EMeshRenderAttributeFlags WholeStreams =
        EMeshRenderAttributeFlags::VertexColors | EMeshRenderAttributeFlags::VertexUVs | EMeshRenderAttributeFlags::SecondaryIndexBuffers;
    if (!Mesh || Streams == EMeshRenderAttributeFlags::None || HasAnyFlags(Flags, WholeStreams))
    {
        UpdateFromComponent(Flags);  // colours, UVs and the index split are rewritten whole
        return;
    }
    // Starts from an inverted range, which counts as empty, but only when no partial change is
    // waiting. Otherwise the range of the earlier change is kept, so that its vertices still reach
    // the GPU. Positions and normals share this one range.
    if (PartialStreams == EMeshRenderAttributeFlags::None)
    {
        PartialFirst = Buffers.GetVertexCount();
        PartialEnd = 0;
    }
    if (!Buffers.UpdateVertices(*Mesh, Options, Streams, MeshVertices, PartialFirst, PartialEnd))
    {
        MeshComponent->MarkRenderStateDirty();
        return;
    }
    PartialStreams = PartialStreams | Streams;
    // Marks no whole stream; the call only makes sure that a command is queued, and PartialStreams
    // tells it what to send.
    QueueUpload(EMeshRenderAttributeFlags::None, false);
}

void FDynamicMeshSceneProxy::UploadTopologyRuns(bool bResized)
{
    // After a resize the whole streams go out, so the runs would be wasted. Otherwise all five
    // streams are sent for the dirty vertices.
    if (!bResized && !DirtyTopology.Vertices.empty())
    {
        const std::vector<std::pair<int32, int32>> Runs = RunsOf(DirtyTopology.Vertices);
        UploadRuns(GL_ARRAY_BUFFER, Vbos[PositionStream], Buffers.GetPositions(), Runs, 1);
        UploadRuns(GL_ARRAY_BUFFER, Vbos[NormalStream], Buffers.GetNormals(), Runs, 1);
        UploadRuns(GL_ARRAY_BUFFER, Vbos[UVStream], Buffers.GetUVs(), Runs, 1);
        UploadRuns(GL_ARRAY_BUFFER, Vbos[ColorStream], Buffers.GetColors(), Runs, 1);
        UploadRuns(GL_ARRAY_BUFFER, Vbos[CornerStream], Buffers.GetCornerNumbers(), Runs, 1);
    }
    if (!bPendingIndices && Buffers.GetIndices().size() == UploadedIndices && !DirtyTopology.Slots.empty())
    {
        // A slot is one triangle of three indices, so slot 5 covers indices 15 to 17.
        UploadRuns(GL_ELEMENT_ARRAY_BUFFER, Ibo, Buffers.GetIndices(), RunsOf(DirtyTopology.Slots), 3);
    }
    // Cleared even when nothing was sent above, because the whole-stream upload that caused the
    // skip carries the same data.
    DirtyTopology = FMeshRenderDirty();
}

// Unlike the other updates, a failure does not mark the render state dirty here. False tells the
// caller that nothing was queued and that it must choose another way to refresh.
bool FDynamicMeshSceneProxy::UpdateTrianglesFromComponent(const std::vector<int32>& Triangles, const std::vector<int32>& MovedVertices)
{
    const UE::Geometry::FDynamicMesh3* Mesh = MeshComponent ? MeshComponent->GetMesh() : nullptr;
    if (!Mesh || !Buffers.UpdateTriangles(*Mesh, Options, Triangles, MovedVertices, DirtyTopology))
    {
        return false;
    }
    QueueUpload(EMeshRenderAttributeFlags::None, false);
    return true;
}

// A secondary range prefers SecondaryMaterial and falls back to its slot when none is set. A slot
// that is out of range, null or not a UMaterial ends in the default surface material.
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
    return Concrete ? Concrete : FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}

void FDynamicMeshSceneProxy::ResolveRangeMaterials()
{
    RangeMaterials.clear();
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        RangeMaterials.push_back(MaterialForRange(Range));
    }
}

// Called once for each pass; every range is drawn in the pass that matches its material's
// translucency. The vertex array stays bound on return.
void FDynamicMeshSceneProxy::Draw(const FMeshDrawContext& Context, bool bTranslucentPass)
{
    if (Vao == 0 || !bVisible)
    {
        return;
    }
    const bool bWireframeView = Context.ViewMode == EViewModeIndex::Wireframe;
    const std::vector<FMeshDrawRange>& Ranges = Buffers.GetRanges();
    // glDrawRangeElements takes an inclusive upper bound: 100 vertices give 99, and an empty
    // buffer gives 0 rather than -1.
    const GLuint LastVertex = GLuint(std::max(0, Buffers.GetVertexCount() - 1));
    bool bProgramReady = false;
    // Materials whose wireframe switch is on need the overlay's program variant too.
    const bool bWireVariant = bWireframe || bWireframeView ||
                              std::any_of(RangeMaterials.begin(), RangeMaterials.end(), FGLResources::WantsWireframe);
    for (size_t Index = 0; Index < Ranges.size(); ++Index)
    {
        const FMeshDrawRange& Range = Ranges[Index];
        const UMaterial* Material = RangeMaterials[Index];
        // The wireframe view draws everything once, in the opaque pass.
        const bool bInOtherPass = bWireframeView ? bTranslucentPass : FGLResources::IsTranslucent(Material) != bTranslucentPass;
        if ((Range.bSecondary && !bShowSecondary) || bInOtherPass || Range.IndexCount == 0)
        {
            continue;
        }
        // The program and matrices are set at the first range that is really drawn, so a proxy
        // with nothing in this pass changes no GL state. This must precede BindMaterial, which
        // writes its uniforms to the current mesh program.
        if (!bProgramReady)
        {
            // A proxy built for the overlay has corner numbers; the wireframe view alone falls back to
            // the geometry stage rather than rebuilding every mesh.
            const FMeshProgram& Program =
                Context.GL->UseMeshProgram(bWireVariant, Options.bFlatShading, Options.bCornerNumbers);
            float Matrix[16];
            ToShaderMatrix(LocalToWorld * Context.WorldToClip, Matrix);
            glUniformMatrix4fv(Program.LocalToClip, 1, GL_FALSE, Matrix);
            ToShaderMatrix(LocalToWorld, Matrix);
            glUniformMatrix4fv(Program.LocalToWorld, 1, GL_FALSE, Matrix);
            glUniform1i(Program.Wireframe, bWireframe ? 1 : 0);
            glBindVertexArray(Vao);
            bProgramReady = true;
        }
        Context.GL->BindMaterial(Material, bSelectionHighlight);
        // The last argument is a byte offset into the bound index buffer: FirstIndex 300 becomes
        // 1200.
        glDrawRangeElements(GL_TRIANGLES, 0, LastVertex, Range.IndexCount, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(Range.FirstIndex) * sizeof(uint32)));
    }
}

// GL ignores zero names, so this also works when no upload ever ran. Zeroing Vao makes Draw return
// early from then on.
void FDynamicMeshSceneProxy::ReleaseResources()
{
    glDeleteBuffers(StreamCount, Vbos);
    glDeleteBuffers(1, &Ibo);
    glDeleteVertexArrays(1, &Vao);
    Vao = Ibo = 0;
    for (GLuint& Vbo : Vbos)
    {
        Vbo = 0;
    }
}
