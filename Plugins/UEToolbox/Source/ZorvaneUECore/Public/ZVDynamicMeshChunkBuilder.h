#pragma once

// The grid mesher's host objects over engine dynamic meshes: a builder per grid block that fills one
// dynamic mesh, the factory the mesher makes them with, and a visitor that appends every block's mesh
// to one target mesh.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <memory>
#include <vector>

/** One block's mesh: triangle groups from 0, an attribute set with primary colours and normals, UV
    layer 0 and material ids only when asked for. Element appends answer -1 and triangle settings are
    ignored for the parts the builder does not keep. */
class FZVDynamicMeshChunkBuilder : public ZV::IModelGridChunkMeshBuilder
{
public:
    FZVDynamicMeshChunkBuilder(bool bWithUVs, bool bWithMaterialIDs);

    void Reset() override;
    int32_t AppendVertex(const ZV::Vector3d& Position) override;
    int32_t GetVertexCount() const override { return Mesh->VertexCount(); }
    /** The mesh's next free group id, which then advances by one. */
    int32_t AllocateGroupID() override { return Mesh->AllocateTriangleGroup(); }
    int32_t AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID) override;
    int32_t GetTriangleCount() const override { return Mesh->TriangleCount(); }
    void SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID) override;
    int32_t AppendColor(const ZV::Vector4f& Color, bool bLinear) override;
    void SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements) override;
    int32_t AppendNormal(const ZV::Vector3f& Normal) override;
    void SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements) override;
    int32_t AppendUV(const ZV::Vector2f& UV) override;
    void SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements) override;
    /** The same mesh as the one-by-one calls would give (ids, refusals, attributes), with room reserved
        once for the whole batch and no per-element virtual calls. */
    void AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch) override;

    const UE::Geometry::FDynamicMesh3& GetMesh() const { return *Mesh; }

private:
    // Clears the mesh, enables its parts and fetches the overlays anew.
    void PrepareMesh();
    // Appends Count elements and returns where their ids start in BatchIDs.
    template <typename AppendFn> size_t AppendBatchElements(int32_t Count, AppendFn&& Append);

    std::unique_ptr<UE::Geometry::FDynamicMesh3> Mesh;
    UE::Geometry::FDynamicMeshColorOverlay* Colors = nullptr;
    UE::Geometry::FDynamicMeshNormalOverlay* Normals = nullptr;
    UE::Geometry::FDynamicMeshUVOverlay* UVs = nullptr;
    UE::Geometry::FDynamicMeshMaterialAttribute* MaterialIDs = nullptr;
    bool bWithUVs = false;
    bool bWithMaterialIDs = false;
    // The ids a batch's elements got, kept across batches so that appending stops allocating.
    std::vector<int32_t> BatchIDs;
};

class FZVDynamicMeshChunkBuilderFactory : public ZV::IModelGridChunkMeshBuilderFactory
{
public:
    FZVDynamicMeshChunkBuilderFactory(bool bInWithUVs, bool bInWithMaterialIDs)
        : bWithUVs(bInWithUVs), bWithMaterialIDs(bInWithMaterialIDs)
    {
    }
    std::unique_ptr<ZV::IModelGridChunkMeshBuilder> CreateBuilder() override;

private:
    bool bWithUVs = false;
    bool bWithMaterialIDs = false;
};

/** Appends each visited block mesh to Target (no transform, orientation kept), in visiting order.
    Builders of other kinds are skipped. */
class FZVAppendChunkMeshVisitor : public ZV::IModelGridChunkMeshVisitor
{
public:
    explicit FZVAppendChunkMeshVisitor(UE::Geometry::FDynamicMesh3& InTarget) : Target(InTarget) {}

    void VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder) override;
    /** The bounds of the target mesh as it stands. */
    UE::Geometry::FAxisAlignedBox3d GetBounds() const { return Target.GetBounds(); }

private:
    UE::Geometry::FDynamicMesh3& Target;
    UE::Geometry::FMeshIndexMappings Mappings;
};
