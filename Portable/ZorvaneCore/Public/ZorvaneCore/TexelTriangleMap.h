#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>
#include <cstring>

namespace ZV
{

// How the library sees a UV-mapped triangle mesh: UV positions (two doubles each) and triangles (three
// signed 32-bit UV indices each), both read with the given byte strides. A triangle with a negative
// UV index is not covered.
struct UVMeshView
{
    const void* UVs = nullptr;
    std::int64_t UVStride = sizeof(double) * 2;
    const void* Triangles = nullptr;
    std::int32_t TriangleCount = 0;
    std::int64_t TriangleStride = sizeof(std::int32_t) * 3;

    Vector2d UV(std::int32_t index) const
    {
        double uv[2];
        std::memcpy(uv, static_cast<const std::byte*>(UVs) + index * UVStride, sizeof(uv));
        return {uv[0], uv[1]};
    }
    Index3i Triangle(std::int32_t index) const
    {
        std::int32_t corners[3];
        std::memcpy(corners, static_cast<const std::byte*>(Triangles) + index * TriangleStride, sizeof(corners));
        return {corners[0], corners[1], corners[2]};
    }
};

// One texel that lies on the mesh: its texel coordinates, its point on the surface and its triangle.
struct TexelSample
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    Vector3d Position;
    std::int32_t TriangleID = -1;
};

// Which texels of a texture lie on which triangle of a UV layout, and where those texels lie in 3D.
class TexelTriangleMap
{
public:
    // Gives the surface point of triangle `triangleId` at barycentric weights (w0, w1, w2). Called
    // concurrently from the parallel backend.
    using PositionFunction = FunctionRef<Vector3d(std::int32_t triangleId, const Vector3d& weights)>;

    // Rebuilds `map` for a width x height texture over `mesh`. A texel (x, y) samples the UV point
    // ((x + 0.5) / width, (y + 0.5) / height) and lies on the nearest triangle when that is within two
    // texel widths (1 / width each); a texel outside its triangle takes the nearest point of the
    // triangle's boundary. Texels run in ZV::ParallelFor on the default backend; the result does not
    // depend on the backend. Returns false, leaving the map empty, for a size below 1 x 1, more than
    // 2^31 - 1 texels, or when no parallel backend is registered.
    static bool Build(TexelTriangleMap& map, const UVMeshView& mesh, std::int32_t width, std::int32_t height, PositionFunction position);

    // The texels on the mesh in row-major texel order.
    unsafe_vector<TexelSample> Samples;
    // Box of the sample positions.
    AxisBox3d Bounds;
};

} // namespace ZV
