// FDynamicMeshEditor: edits that span many elements of a dynamic mesh — appending another mesh (or some
// of its triangles) with index maps, removing triangles, and reversing orientation of a set.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/MeshIndexMappings.h"

#include <functional>
#include <vector>

namespace UE::Geometry
{
struct FDynamicMeshEditResult
{
    std::vector<int32_t> NewVertices;
    std::vector<int32_t> NewTriangles;
    std::vector<int32_t> NewGroups;
    void Reset()
    {
        NewVertices.clear();
        NewTriangles.clear();
        NewGroups.clear();
    }
};

class FDynamicMeshEditor
{
public:
    using FPositionTransform = std::function<FVector3d(int32_t, const FVector3d&)>;

    explicit FDynamicMeshEditor(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    // Appends every triangle and vertex of AppendMesh. Each source group becomes a new group of the target
    // (when the target has groups); attribute layers that both meshes have are appended element by element.
    // PositionTransform and NormalTransform (vertex id, value) map the appended values; when
    // bReverseOrientationIfNeeded and PositionTransform mirrors, the appended triangles are reversed.
    // Triangles the target refuses (non-manifold on a shared edge) are left out and map to -1.
    void AppendMesh(const FDynamicMesh3* AppendMesh, FMeshIndexMappings& IndexMapsOut, const FPositionTransform& PositionTransform = nullptr,
                    const FPositionTransform& NormalTransform = nullptr, bool bReverseOrientationIfNeeded = false);
    // Appends only the given triangles of Source (with the vertices they use), adding to the maps and filling Result.
    // Triangles already in the maps are skipped, so repeated calls with the same maps share vertices.
    void AppendTriangles(const FDynamicMesh3* Source, const std::vector<int32_t>& SourceTriangles, FMeshIndexMappings& IndexMaps,
                         FDynamicMeshEditResult& Result, bool bComputeTriangleMap = true);
    // Removes the triangles (skipping ids that are not triangles); true when all were removed.
    bool RemoveTriangles(const std::vector<int32_t>& Triangles, bool bRemoveIsolatedVertices);
    // Reverses the given triangles; with bInvertNormals also negates their normal elements and per-vertex normals.
    void ReverseTriangleOrientations(const std::vector<int32_t>& Triangles, bool bInvertNormals);

private:
    int32_t AppendMappedVertex(const FDynamicMesh3* Source, int32_t VertexID, FMeshIndexMappings& Maps, const FPositionTransform& PositionTransform,
                               const FPositionTransform& NormalTransform);
    int32_t AppendMappedTriangle(const FDynamicMesh3* Source, int32_t TriangleID, FMeshIndexMappings& Maps, const FPositionTransform& PositionTransform,
                                 const FPositionTransform& NormalTransform, bool bReverse, FDynamicMeshEditResult& Result);

    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
