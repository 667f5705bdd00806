// Splitting a mesh into separate meshes: by connected pieces (triangles sharing an edge, optionally
// only within one triangle group) or by any per-triangle id. Every part keeps every attribute of
// the source (see ExtractSubmesh), so material ids, UVs, normals and colours survive the split.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace UE::Geometry
{
enum class EMeshPartConnection : uint8_t
{
    /** Triangles that share an edge belong together. */
    SharedEdge,
    /** Triangles that share an edge and have the same triangle group belong together. */
    SharedEdgeAndGroup,
};

/** The triangle ids of each connected piece of Mesh, in the order the connected-components search
    finds them (seeds in increasing id order). An empty mesh has no piece. */
std::vector<std::vector<int32_t>> FindMeshParts(const FDynamicMesh3& Mesh, EMeshPartConnection Connection);

/** One mesh per distinct value of TriangleID over Mesh's triangles, in order of first appearance
    (by triangle id); the parts are extracted in parallel. */
std::vector<FDynamicMesh3> SplitMeshByTriangleID(const FDynamicMesh3& Mesh, const std::function<int32_t(int32_t)>& TriangleID);

/** One mesh per list of triangle ids (see FindMeshParts), extracted in parallel. */
std::vector<FDynamicMesh3> ExtractMeshParts(const FDynamicMesh3& Mesh, const std::vector<std::vector<int32_t>>& Parts);
} // namespace UE::Geometry
