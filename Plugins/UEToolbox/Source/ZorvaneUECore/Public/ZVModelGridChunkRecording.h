#pragma once

// Chunk meshes of the grid mesher kept as it produced them: one recording per grid block in flat
// arrays (positions, colours, normals, UVs, groups and triangles indexing them), reusable across
// remeshes. The arrays are the mesher's own layout, which it writes into directly. Recordings are
// then written in one pass into a dynamic mesh, instead of building a dynamic mesh per block and
// appending those one by one; the result is the mesh that appending the dynamic-mesh chunk builders
// (ZVDynamicMeshChunkBuilder.h) gives: same vertex and triangle ids, groups and material ids, same
// element values at every corner, with elements and groups numbered in the order triangles first
// use them and unused ones left out.

#include "DynamicMesh/DynamicMesh3.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <memory>
#include <vector>

/** The parts a write of chunk recordings fills, where the target mesh has them. */
struct FZVChunkRecordingWriteParts
{
    bool bUVs = true;
    bool bMaterialIDs = true;
};

/** The recorded mesh is the inherited arrays: element and group indices are positions in them,
    and -1 elements mean unset. */
class FZVModelGridChunkRecording : public ZV::IModelGridChunkMeshBuilder, public ZV::ModelGridChunkMeshArrays
{
public:
    void Reset() override;
    int32_t AppendVertex(const ZV::Vector3d& Position) override;
    int32_t GetVertexCount() const override { return int32_t(Positions.size()); }
    int32_t AllocateGroupID() override { return NumGroups++; }
    int32_t AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID) override;
    int32_t GetTriangleCount() const override { return int32_t(Triangles.size()); }
    void SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID) override;
    int32_t AppendColor(const ZV::Vector4f& Color, bool bLinear) override;
    void SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements) override;
    int32_t AppendNormal(const ZV::Vector3f& Normal) override;
    void SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements) override;
    int32_t AppendUV(const ZV::Vector2f& UV) override;
    void SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements) override;
    void AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch) override;
    /** The mesher writes its cells straight into the recording. */
    ZV::ModelGridChunkMeshArrays* GetMeshArrays() override { return this; }

    /** Appends the recorded meshes, in order, to Mesh (which has triangle groups, primary colours and
        normals, and, where Parts ask for them, UV layer 0 and material ids). Triangles the mesh
        refuses are left out with their parts. Vertices go in in bulk when the mesh has no free vertex
        ids, else one by one so that its free ids are reused; triangles and elements go in in bulk. */
    static void WriteTo(const std::vector<const FZVModelGridChunkRecording*>& Recordings, UE::Geometry::FDynamicMesh3& Mesh,
                        FZVChunkRecordingWriteParts Parts = {});
};

class FZVModelGridChunkRecordingFactory : public ZV::IModelGridChunkMeshBuilderFactory
{
public:
    std::unique_ptr<ZV::IModelGridChunkMeshBuilder> CreateBuilder() override { return std::make_unique<FZVModelGridChunkRecording>(); }
};

/** Collects the visited recordings and writes them into one target mesh, in visiting order, at Finish
    (or when it goes, if Finish was not called). Builders of other kinds are skipped. */
class FZVModelGridChunkRecordingWriter : public ZV::IModelGridChunkMeshVisitor
{
public:
    explicit FZVModelGridChunkRecordingWriter(UE::Geometry::FDynamicMesh3& InTarget, FZVChunkRecordingWriteParts InParts = {})
        : Target(InTarget), Parts(InParts)
    {
    }
    ~FZVModelGridChunkRecordingWriter() override { Finish(); }
    void VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder) override;
    void Finish();

private:
    UE::Geometry::FDynamicMesh3& Target;
    FZVChunkRecordingWriteParts Parts;
    std::vector<const FZVModelGridChunkRecording*> Pending;
};
