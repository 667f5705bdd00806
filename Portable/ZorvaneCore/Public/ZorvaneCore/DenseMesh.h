#pragma once

#include "ZorvaneCore/DynamicBuffer.h"
#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZV
{

// Compact render mesh with owned buffers: vertex positions, triangles, and per-corner attributes
// (three corners per triangle, in triangle order). Its owner sizes and fills the buffers; corner
// buffers hold 3 * TriangleCount() entries when present.
struct DenseMesh
{
    dynamic_buffer<Vector3d> Positions;
    dynamic_buffer<Index3i> Triangles;
    dynamic_buffer<Vector3f> CornerNormals;
    dynamic_buffer<Vector2f> CornerUVs;
    // Bytes R, G, B, A.
    dynamic_buffer<std::array<std::uint8_t, 4>> CornerColors;

    std::size_t VertexCount() const { return Positions.count(); }
    std::size_t TriangleCount() const { return Triangles.count(); }
};

} // namespace ZV
