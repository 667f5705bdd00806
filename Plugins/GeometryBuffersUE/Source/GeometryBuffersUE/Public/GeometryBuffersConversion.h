#pragma once

// Dynamic mesh to geometry-buffer blob and back: positions, triangles, triangle groups, material ids,
// primary colours, normal layer 0 and up to four non-empty UV layers.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

/** Replaces OutBytes by the blob of Mesh and returns true. A mesh with free ids is written as its
    compacted copy (bOutCompacted true; Mesh itself is not changed). Empty UV layers are left out and
    the following layers move down. Returns false with OutBytes empty when the blob would exceed
    MaxGeometryBlobSize. */
bool MeshToGeometryBuffers(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<uint8>& OutBytes, bool& bOutCompacted);

/** Rebuilds Mesh from the Size bytes of a blob at Data and returns true when it has at least one
    vertex. A blob that does not hold together (shorter than its counts, too many sections, a
    section whose element size does not fit its kind, a per-vertex section with fewer elements than
    vertices, more than 2^31 - 1 vertices or triangles) returns false and leaves Mesh as it was.
    Triangles the mesh refuses and element ids an overlay refuses are left out silently. */
bool GeometryBuffersToMesh(const uint8* Data, int64 Size, UE::Geometry::FDynamicMesh3& Mesh);
inline bool GeometryBuffersToMesh(const std::vector<uint8>& Bytes, UE::Geometry::FDynamicMesh3& Mesh)
{
    return GeometryBuffersToMesh(Bytes.data(), int64(Bytes.size()), Mesh);
}
