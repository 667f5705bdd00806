#pragma once

#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <cstdint>
#include <memory>

namespace ZV
{

// One triangle of a chunk-mesh batch. Every index is local to the batch: the vertices index its
// positions, the group its groups, and the three element triples its normals, colours and UVs.
struct ModelGridChunkTriangle
{
    Index3i Vertices;
    int32_t Group = 0;
    int32_t MaterialId = 0;
    Index3i Normals;
    Index3i Colors;
    Index3i UVs;
    bool bHasUVs = false;  // when false the triangle's UVs are left unset
};

// A self-contained piece of a chunk mesh: new elements, a number of new groups and triangles that
// refer to them by their position in the batch. Colours are linear.
struct ModelGridChunkMeshBatch
{
    const Vector3d* Positions = nullptr;
    int32_t NumPositions = 0;
    const Vector4f* Colors = nullptr;
    int32_t NumColors = 0;
    const Vector3f* Normals = nullptr;
    int32_t NumNormals = 0;
    const Vector2f* UVs = nullptr;
    int32_t NumUVs = 0;
    int32_t NumGroups = 0;
    const ModelGridChunkTriangle* Triangles = nullptr;
    int32_t NumTriangles = 0;
};

// A chunk mesh in the batch layout with every index into its own arrays: what a batch holds,
// without the batch-local numbering.
struct ModelGridChunkMeshArrays
{
    unsafe_vector<Vector3d> Positions;
    unsafe_vector<Vector4f> Colors;
    unsafe_vector<Vector3f> Normals;
    unsafe_vector<Vector2f> UVs;
    unsafe_vector<ModelGridChunkTriangle> Triangles;
    int32_t NumGroups = 0;
};

// A chunk mesh with each part of its triangles in a list of its own, as hosts that hand the lists
// on as separate buffers keep it: element and group indices are positions in these lists, and a
// triangle without UVs has the UV triple (-1, -1, -1).
struct ModelGridChunkMeshStreams
{
    unsafe_vector<Vector3d> Positions;
    unsafe_vector<Vector4f> Colors;
    unsafe_vector<Vector3f> Normals;
    unsafe_vector<Vector2f> UVs;
    unsafe_vector<Index3i> TriangleVertices;
    unsafe_vector<int32_t> TriangleGroups;
    unsafe_vector<int32_t> TriangleMaterials;
    unsafe_vector<Index3i> TriangleColors;
    unsafe_vector<Index3i> TriangleNormals;
    unsafe_vector<Index3i> TriangleUVs;
    int32_t NumGroups = 0;
};

// The host's mesh of one grid block, filled by the mesher. Element operations may return -1 when
// the builder keeps no such attribute; the mesher passes returned ids through unchanged.
class IModelGridChunkMeshBuilder
{
public:
    virtual ~IModelGridChunkMeshBuilder() = default;
    // Empties the mesh; called before a block is meshed again.
    virtual void Reset() = 0;
    virtual int32_t AppendVertex(const Vector3d& position) = 0;
    virtual int32_t GetVertexCount() const = 0;
    // A new triangle-group id.
    virtual int32_t AllocateGroupID() = 0;
    // The new triangle's id, negative when the triangle is refused.
    virtual int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) = 0;
    virtual int32_t GetTriangleCount() const = 0;
    virtual void SetTriangleMaterialID(int32_t triangle, int32_t materialId) = 0;
    // A colour element of a linear RGBA colour; the mesher always passes `bLinear` true.
    virtual int32_t AppendColor(const Vector4f& color, bool bLinear) = 0;
    virtual void SetTriangleColors(int32_t triangle, const Index3i& elements) = 0;
    virtual int32_t AppendNormal(const Vector3f& normal) = 0;
    virtual void SetTriangleNormals(int32_t triangle, const Index3i& elements) = 0;
    virtual int32_t AppendUV(const Vector2f& uv) = 0;
    virtual void SetTriangleUVs(int32_t triangle, const Index3i& elements) = 0;

    // Appends a batch. The default does what the one-by-one operations would: every position,
    // colour (linear), normal and UV in order, the groups, then each triangle, whose normals,
    // material id, colours and (with bHasUVs) UVs are set only when the triangle is accepted.
    // Hosts override it to append in bulk; the resulting mesh must be the same.
    virtual void AppendBatch(const ModelGridChunkMeshBatch& batch);

    // The arrays this builder keeps its whole mesh in, or null (the default). A builder that
    // answers them keeps nothing else, accepts every triangle, empties them on Reset and has its
    // one-by-one operations append to them; the mesher then writes cells straight into them
    // instead of collecting batches, which saves copying every element once. The mesh is the
    // one AppendBatch would give, except that a triangle without UVs (bHasUVs false) may carry
    // any UV triple.
    virtual ModelGridChunkMeshArrays* GetMeshArrays() { return nullptr; }

    // The lists this builder keeps its whole mesh in, or null (the default); asked only when
    // GetMeshArrays answers null. The same promises as GetMeshArrays hold, with AppendBatch
    // appending to the lists as well: the mesher writes its plain boxes, the bulk of a surface,
    // straight into them and hands the other cells over in batches, each right after its cell.
    virtual ModelGridChunkMeshStreams* GetMeshStreams() { return nullptr; }
};

class IModelGridChunkMeshBuilderFactory
{
public:
    virtual ~IModelGridChunkMeshBuilderFactory() = default;
    // A new builder, owned by the caller from then on.
    virtual std::unique_ptr<IModelGridChunkMeshBuilder> CreateBuilder() = 0;
};

class IModelGridChunkMeshVisitor
{
public:
    virtual ~IModelGridChunkMeshVisitor() = default;
    virtual void VisitChunkMesh(IModelGridChunkMeshBuilder& builder) = 0;
};

// Material ids of cells whose material is RGBColorPlusIndex. May be called from any thread.
class IModelGridMaterialMap
{
public:
    virtual ~IModelGridMaterialMap() = default;
    // The material id (0..254) for a cell of `materialType` with the given colour word.
    virtual int32_t GetMaterialIndex(EModelGridCellMaterialType materialType, uint32_t colorWord) const = 0;
};

} // namespace ZV
