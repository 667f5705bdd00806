#pragma once

// Chunk meshes of the ModelGrid editor kept as the mesher produced them: one recording per grid
// block in flat arrays (positions, colours, normals, UVs, groups and triangles indexing them),
// reused across remeshes. The arrays are the mesher's own layout, which it writes into directly. A preview column is then written once, straight from its blocks'
// recordings into the column's dynamic mesh, instead of building a dynamic mesh per block and
// appending those. The meshes match what the mesher's dynamic-mesh builders would give.

#include "DynamicMesh/DynamicMesh3.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <memory>
#include <vector>

/** The recorded mesh is the inherited arrays: element and group indices are positions in them,
    and -1 elements mean unset. */
class FModelGridChunkRecording : public ZV::IModelGridChunkMeshBuilder, public ZV::ModelGridChunkMeshArrays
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

    /** Appends the recorded meshes, in order, to Mesh, which has triangle groups, primary colours and
        normals, UV layer 0 and material ids enabled. Triangles the mesh refuses are left out with
        their parts. Into an empty mesh the triangles and overlays go in bulk. */
    static void WriteTo(const std::vector<const FModelGridChunkRecording*>& Recordings, UE::Geometry::FDynamicMesh3& Mesh);
};

class FModelGridChunkRecordingFactory : public ZV::IModelGridChunkMeshBuilderFactory
{
public:
    std::unique_ptr<ZV::IModelGridChunkMeshBuilder> CreateBuilder() override { return std::make_unique<FModelGridChunkRecording>(); }
};

/** Collects the visited recordings and writes them into one target mesh, in visiting order, at Finish
    (or when it goes, if Finish was not called). */
class FModelGridChunkRecordingWriter : public ZV::IModelGridChunkMeshVisitor
{
public:
    explicit FModelGridChunkRecordingWriter(UE::Geometry::FDynamicMesh3& InTarget) : Target(InTarget) {}
    ~FModelGridChunkRecordingWriter() override { Finish(); }
    void VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder) override;
    void Finish();

private:
    UE::Geometry::FDynamicMesh3& Target;
    std::vector<const FModelGridChunkRecording*> Pending;
};
