/*
 * Maps each texel of a UV layout to a point on the mesh surface. Build puts the UV triangles in a
 * box tree, finds the nearest triangle for every texel centre in parallel, and turns the nearest
 * UV point into barycentric weights for the caller's position function. Texels without a near
 * enough triangle are marked with -1 and squeezed out afterwards, so Samples is not indexed by
 * texel; X and Y tell where a sample belongs.
 */
#include "ZorvaneCore/TexelTriangleMap.h"

#include "ZorvaneCore/AxisBoxTree2d.h"
#include "ZorvaneCore/ParallelFor.h"
#include "ZorvaneCore/TriangleDistance2.h"

#include <climits>
#include <cmath>

namespace ZV
{
namespace
{
struct UVTriangle
{
    Vector2d Corners[3];
};

UVTriangle CornersOf(const UVMeshView& mesh, std::int32_t triangle)
{
    const Index3i t = mesh.Triangle(triangle);
    return UVTriangle{{mesh.UV(t.a), mesh.UV(t.b), mesh.UV(t.c)}};
}

bool IsCovered(const Index3i& triangle)
{
    // A negative corner index means the triangle has no complete set of UVs, so it must not reach
    // the UV lookups.
    return triangle.a >= 0 && triangle.b >= 0 && triangle.c >= 0;
}

// Inside or on the triangle the point is its own nearest point at distance 0; outside it is the
// nearest point of the nearest edge.
NearestItem2d TriangleDistance(const UVMeshView& mesh, std::int32_t triangle, const Vector2d& point)
{
    const UVTriangle uv = CornersOf(mesh, triangle);
    int edge = 0;
    double along = 0.0;
    const double distance = PointTriangleSignedDistance2(uv.Corners, point, edge, along);
    if (distance <= 0.0)
        return NearestItem2d{triangle, 0.0, point};
    // Edge i runs from corner i to corner i + 1, wrapping at 3, and `along` is the fraction of the
    // way along it.
    const Vector2d& start = uv.Corners[edge];
    const Vector2d& end = uv.Corners[(edge + 1) % 3];
    return NearestItem2d{triangle, distance * distance, start + (end - start) * along};
}

// Weights of `point` in the triangle's corners, from the 2 x 2 system of the edges from corner 2.
Vector3d BarycentricWeights(const UVTriangle& uv, const Vector2d& point)
{
    const Vector2d e0 = uv.Corners[0] - uv.Corners[2];
    const Vector2d e1 = uv.Corners[1] - uv.Corners[2];
    const Vector2d r = point - uv.Corners[2];
    // The small term keeps a determinant of exactly 0, from a triangle collapsed in UV space, from
    // dividing by zero.
    const double determinant = e0.x * e1.y - e1.x * e0.y + 2.220446049250313e-16;
    // Cramer's rule. For corners (1,0), (0,1), (0,0) and point (0.25, 0.25) the weights are 0.25,
    // 0.25 and 0.5.
    const double w0 = (r.x * e1.y - e1.x * r.y) / determinant;
    const double w1 = (e0.x * r.y - r.x * e0.y) / determinant;
    return {w0, w1, 1.0 - w0 - w1};
}

void BuildUVTree(AxisBoxTree2d& tree, const UVMeshView& mesh)
{
    tree.Build(mesh.TriangleCount, [&](std::int32_t t, AxisBox2d& box) {
        const Index3i triangle = mesh.Triangle(t);
        if (!IsCovered(triangle))
            return false;
        box = AxisBox2d();
        box.Contain(mesh.UV(triangle.a));
        box.Contain(mesh.UV(triangle.b));
        box.Contain(mesh.UV(triangle.c));
        return true;
    });
}

// Keeps, in texel order, the records on a triangle and returns the box of their positions. Done after
// the parallel loop so that no loop item writes shared state.
AxisBox3d CompactSamples(unsafe_vector<TexelSample>& samples)
{
    AxisBox3d bounds;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i].TriangleID < 0)
            continue;
        // `kept` never passes i, so compacting in place overwrites no record still to be read.
        if (kept != i)
            samples[kept] = samples[i];
        bounds.Contain(samples[kept].Position);
        ++kept;
    }
    samples.resize(kept, true);
    return bounds;
}
} // namespace

bool TexelTriangleMap::Build(TexelTriangleMap& map, const UVMeshView& mesh, std::int32_t width, std::int32_t height, PositionFunction position)
{
    map.Samples.clear();
    map.Bounds = AxisBox3d();
    // Multiplied in 64 bits so that large sizes are rejected instead of overflowing.
    const std::int64_t texelCount = static_cast<std::int64_t>(width) * height;
    if (width < 1 || height < 1 || texelCount > INT32_MAX)
        return false;

    AxisBoxTree2d tree;
    BuildUVTree(tree, mesh);

    // The search reaches slightly beyond the accepted 2 texel widths, so the test on the squared
    // distance makes the final decision. Texels just outside a triangle thus still get a sample,
    // which pads the UV borders.
    const double maxDistance = 2.2 / width;
    const double acceptedDistanceSquared = (2.0 / width) * (2.0 / width);
    map.Samples.resize(static_cast<std::size_t>(texelCount));
    // One slot per texel lets each loop item write only its own; the vector must not be resized
    // while this pointer is in use.
    TexelSample* samples = map.Samples.data();

    auto distance = [&](std::int32_t triangle, const Vector2d& point) { return TriangleDistance(mesh, triangle, point); };
    auto mapTexel = [&](std::int32_t i) {
        TexelSample& sample = samples[i];
        sample.X = i % width;
        sample.Y = i / width;
        sample.Position = Vector3d();
        sample.TriangleID = -1;
        // Texel centres are used: in a map 4 wide, texel 5 has X = 1 and Y = 1, and u = 0.375.
        const Vector2d uv((sample.X + 0.5) / width, (sample.Y + 0.5) / height);
        const NearestItem2d nearest = tree.FindNearest(uv, maxDistance, distance);
        if (nearest.ItemID < 0 || nearest.DistanceSquared > acceptedDistanceSquared)
            return;
        // The weights come from the nearest point rather than the texel centre, so padding texels
        // stay on the triangle instead of extrapolating past it.
        const Vector3d weights = BarycentricWeights(CornersOf(mesh, nearest.ItemID), nearest.NearestPoint);
        // Called from the loop items, so `position` must tolerate concurrent calls.
        Vector3d surfacePoint = position(nearest.ItemID, weights);
        // Falls back to the triangle's first corner when the interpolated x is not finite.
        if (!std::isfinite(surfacePoint.x))
            surfacePoint = position(nearest.ItemID, Vector3d(1.0, 0.0, 0.0));
        sample.Position = surfacePoint;
        sample.TriangleID = nearest.ItemID;
    };
    if (!ParallelFor(static_cast<std::int32_t>(texelCount), mapTexel))
    {
        // An incomplete loop may leave slots unfilled, so all samples are dropped; Bounds is still
        // the empty box set at the start.
        map.Samples.clear(true);
        return false;
    }
    map.Bounds = CompactSamples(map.Samples);
    return true;
}

} // namespace ZV
