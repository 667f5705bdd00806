// Write places in a chunk mesh's separate lists (ModelGridChunkMeshStreams) with room made once for
// a run of plain boxes: a box is then written through plain pointers, without a size check per
// list, and the lists take the size of what was written when the run closes.
#pragma once

#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <cstddef>
#include <cstdint>

namespace ZV
{

class ModelGridStreamsCursor
{
public:
    // The most one plain box adds: eight corners, six faces of four corners and two triangles.
    static constexpr std::size_t BoxVertices = 8;
    static constexpr std::size_t BoxCorners = 24;
    static constexpr std::size_t BoxTriangles = 12;

    // Makes room for `boxes` more boxes after what `out` holds; `out` must not change until Close.
    void Open(ModelGridChunkMeshStreams& out, std::size_t boxes);
    // Sets the lists' sizes to what was written since Open.
    void Close();

    ModelGridChunkMeshStreams* Out = nullptr;
    // The lists' blocks, and how many entries each holds with what was written.
    Vector3d* Positions = nullptr;
    Vector4f* Colors = nullptr;
    Vector3f* Normals = nullptr;
    Vector2f* UVs = nullptr;
    Index3i* TriangleVertices = nullptr;
    int32_t* TriangleGroups = nullptr;
    int32_t* TriangleMaterials = nullptr;
    Index3i* TriangleColors = nullptr;
    Index3i* TriangleNormals = nullptr;
    Index3i* TriangleUVs = nullptr;
    int32_t NumPositions = 0;
    int32_t NumColors = 0;
    int32_t NumNormals = 0;
    int32_t NumUVs = 0;
    int32_t NumTriangles = 0;
    int32_t NumGroups = 0;
};

} // namespace ZV
