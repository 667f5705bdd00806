/*
 * Fills an engine dynamic mesh from chunk data, either element by element or as one batch, and
 * appends finished chunks to a target mesh. PrepareMesh sets the mesh up and caches its overlay
 * pointers; the attribute calls go through those pointers, and a null one turns them into no-ops
 * or an id of -1. Vertices and overlay elements have to be appended before the triangles that name
 * them, because triangles refer to them by the returned ids. The batch path keeps a scratch table,
 * BatchIDs, that translates batch-local indices into those ids.
 */
#include "ZVDynamicMeshChunkBuilder.h"

#include "DynamicMesh/DynamicMeshEditor.h"

using namespace UE::Geometry;

namespace
{
FIndex3i ToIndex(const ZV::Index3i& Index)
{
    return FIndex3i(Index.a, Index.b, Index.c);
}

// The builder ids of one kind of batch element; a local index outside the batch maps to -1.
struct FBatchIDs
{
    // Borrowed from BatchIDs, so it is valid only until that vector grows or is cleared.
    const int32_t* IDs;
    int32_t Count;

    // The unsigned casts fold both range checks into one: a Local of -1 becomes 4294967295, which
    // is not below Count, and so gives -1 just as an index past the end does.
    int32_t operator[](int32_t Local) const { return uint32_t(Local) < uint32_t(Count) ? IDs[Local] : -1; }
    FIndex3i operator()(const ZV::Index3i& Local) const { return FIndex3i((*this)[Local.a], (*this)[Local.b], (*this)[Local.c]); }
};

// Treats a negative count as an empty array; cast to size_t, it would turn into a huge size in the
// reserve and resize calls of AppendBatch.
int32_t NonNegative(int32_t Count)
{
    return Count > 0 ? Count : 0;
}
}

FZVDynamicMeshChunkBuilder::FZVDynamicMeshChunkBuilder(bool bInWithUVs, bool bInWithMaterialIDs)
    : Mesh(std::make_unique<FDynamicMesh3>()), bWithUVs(bInWithUVs), bWithMaterialIDs(bInWithMaterialIDs)
{
    PrepareMesh();
}

// Shared by the constructor and Reset. Clear throws the attribute set away with the rest of the
// mesh, so the attributes have to be enabled again and the cached pointers fetched anew; the old
// ones would dangle.
void FZVDynamicMeshChunkBuilder::PrepareMesh()
{
    Mesh->Clear();
    Mesh->EnableTriangleGroups(0);
    Mesh->EnableAttributes();
    FDynamicMeshAttributeSet* Attributes = Mesh->Attributes();
    Attributes->EnablePrimaryColors();
    if (bWithMaterialIDs)
    {
        Attributes->EnableMaterialID();
    }
    Colors = Attributes->PrimaryColors();
    Normals = Attributes->PrimaryNormals();
    // A null here is what switches off AppendUV, SetTriangleUVs and the UV part of AppendBatch;
    // MaterialIDs works the same way for material ids.
    UVs = bWithUVs ? Attributes->PrimaryUV() : nullptr;
    MaterialIDs = bWithMaterialIDs ? Attributes->GetMaterialID() : nullptr;
}

void FZVDynamicMeshChunkBuilder::Reset()
{
    PrepareMesh();
}

int32_t FZVDynamicMeshChunkBuilder::AppendVertex(const ZV::Vector3d& Position)
{
    return Mesh->AppendVertex(FVector3d(Position.x, Position.y, Position.z));
}

// Hands back the mesh's own result: a triangle id, or a negative code when the mesh refuses the
// triangle, for instance because an edge would become non-manifold.
int32_t FZVDynamicMeshChunkBuilder::AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID)
{
    return Mesh->AppendTriangle(ToIndex(Vertices), GroupID);
}

void FZVDynamicMeshChunkBuilder::SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID)
{
    // An id that is not a live triangle is ignored, so the negative result of a refused
    // AppendTriangle may be passed in.
    if (MaterialIDs && Mesh->IsTriangle(Triangle))
    {
        MaterialIDs->SetValue(Triangle, MaterialID);
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendColor(const ZV::Vector4f& Color, bool)
{
    return Colors ? Colors->AppendElement(FVector4f(Color.x, Color.y, Color.z, Color.w)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (Colors)
    {
        Colors->SetTriangle(Triangle, ToIndex(Elements));
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendNormal(const ZV::Vector3f& Normal)
{
    return Normals ? Normals->AppendElement(FVector3f(Normal.x, Normal.y, Normal.z)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (Normals)
    {
        Normals->SetTriangle(Triangle, ToIndex(Elements));
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendUV(const ZV::Vector2f& UV)
{
    return UVs ? UVs->AppendElement(FVector2f(UV.x, UV.y)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (UVs)
    {
        UVs->SetTriangle(Triangle, ToIndex(Elements));
    }
}

// Grows BatchIDs by Count entries, fills them by calling Append with 0 to Count - 1 in order, and
// returns the offset of the first. IDs points into BatchIDs during the loop, so Append must not
// resize that vector.
template <typename AppendFn> size_t FZVDynamicMeshChunkBuilder::AppendBatchElements(int32_t Count, AppendFn&& Append)
{
    const size_t First = BatchIDs.size();
    BatchIDs.resize(First + size_t(Count));
    int32_t* IDs = BatchIDs.data() + First;
    for (int32_t I = 0; I < Count; ++I)
    {
        IDs[I] = Append(I);
    }
    return First;
}

void FZVDynamicMeshChunkBuilder::AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch)
{
    const int32_t NumPositions = NonNegative(Batch.NumPositions);
    const int32_t NumColors = NonNegative(Batch.NumColors);
    const int32_t NumNormals = NonNegative(Batch.NumNormals);
    const int32_t NumUVs = NonNegative(Batch.NumUVs);
    const int32_t NumGroups = NonNegative(Batch.NumGroups);
    const int32_t NumTriangles = NonNegative(Batch.NumTriangles);
    Mesh->ReserveVertices(Mesh->MaxVertexID() + NumPositions);
    Mesh->ReserveTriangles(Mesh->MaxTriangleID() + NumTriangles);
    // The table covers one batch only; a batch cannot refer to elements of an earlier one.
    BatchIDs.clear();
    // Each count is widened before adding, since the sum of five int32_t values could overflow.
    BatchIDs.reserve(size_t(NumPositions) + size_t(NumColors) + size_t(NumNormals) + size_t(NumUVs) + size_t(NumGroups));

    // Offsets, not pointers, until every id is in: BatchIDs may move while it grows.
    const size_t VerticesAt = AppendBatchElements(NumPositions, [&](int32_t I) {
        const ZV::Vector3d& P = Batch.Positions[I];
        return Mesh->AppendVertex(FVector3d(P.x, P.y, P.z));
    });
    // The sections lie back to back: with 8 positions and 4 colors, VerticesAt is 0, ColorsAt is 8
    // and NormalsAt is 12.
    const size_t ColorsAt = AppendBatchElements(NumColors, [&](int32_t I) {
        const ZV::Vector4f& C = Batch.Colors[I];
        return Colors ? Colors->AppendElement(FVector4f(C.x, C.y, C.z, C.w)) : -1;
    });
    const size_t NormalsAt = AppendBatchElements(NumNormals, [&](int32_t I) {
        const ZV::Vector3f& N = Batch.Normals[I];
        return Normals ? Normals->AppendElement(FVector3f(N.x, N.y, N.z)) : -1;
    });
    const size_t UVsAt = AppendBatchElements(NumUVs, [&](int32_t I) {
        const ZV::Vector2f& UV = Batch.UVs[I];
        return UVs ? UVs->AppendElement(FVector2f(UV.x, UV.y)) : -1;
    });
    // Each batch group gets a newly allocated id, so equal local group numbers in two batches stay
    // separate groups in the mesh.
    const size_t GroupsAt = AppendBatchElements(NumGroups, [&](int32_t) { return Mesh->AllocateTriangleGroup(); });

    const int32_t* IDs = BatchIDs.data();
    const FBatchIDs VertexIDs{IDs + VerticesAt, NumPositions};
    const FBatchIDs ColorIDs{IDs + ColorsAt, NumColors};
    const FBatchIDs NormalIDs{IDs + NormalsAt, NumNormals};
    const FBatchIDs UVIDs{IDs + UVsAt, NumUVs};
    const FBatchIDs GroupIDs{IDs + GroupsAt, NumGroups};
    for (int32_t I = 0; I < NumTriangles; ++I)
    {
        const ZV::ModelGridChunkTriangle& T = Batch.Triangles[I];
        const int32_t Triangle = Mesh->AppendTriangle(VertexIDs(T.Vertices), GroupIDs[T.Group]);
        // A refused triangle has no id to attach attributes to; it is dropped and the rest of the
        // batch goes on.
        if (Triangle < 0)
        {
            continue;
        }
        // The overlays check each element triple themselves, as the one-by-one calls have them do.
        if (Normals)
        {
            Normals->SetTriangle(Triangle, NormalIDs(T.Normals));
        }
        if (MaterialIDs)
        {
            MaterialIDs->SetValue(Triangle, T.MaterialId);
        }
        if (Colors)
        {
            Colors->SetTriangle(Triangle, ColorIDs(T.Colors));
        }
        // UVs are decided per triangle: without bHasUVs the triangle stays unset in the UV
        // overlay.
        if (UVs && T.bHasUVs)
        {
            UVs->SetTriangle(Triangle, UVIDs(T.UVs));
        }
    }
}

std::unique_ptr<ZV::IModelGridChunkMeshBuilder> FZVDynamicMeshChunkBuilderFactory::CreateBuilder()
{
    return std::make_unique<FZVDynamicMeshChunkBuilder>(bWithUVs, bWithMaterialIDs);
}

// Copies the builder's mesh into Target. The cast is needed because only this builder class is
// known to hold a dynamic mesh; another implementation is passed over silently.
void FZVAppendChunkMeshVisitor::VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder)
{
    const auto* ChunkBuilder = dynamic_cast<const FZVDynamicMeshChunkBuilder*>(&Builder);
    if (!ChunkBuilder)
    {
        return;
    }
    // Emptied before each append, so Mappings describes the latest chunk only.
    Mappings.Reset();
    FDynamicMeshEditor(&Target).AppendMesh(&ChunkBuilder->GetMesh(), Mappings);
}
