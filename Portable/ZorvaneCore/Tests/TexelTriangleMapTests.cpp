/*
 * Builds maps from texels to the UV triangles that cover them or lie close by, and checks which
 * texels get a sample, where it lands and which triangle it names. The test meshes place their
 * surface at the UV coordinates themselves, so a sample's position can be compared directly with
 * its texel centre. Further tests cover negative indices, non-finite positions and refused sizes.
 * The last one demands the same map from the serial and the parallel backend.
 */
#include "ZorvaneCore/TexelTriangleMap.h"

#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

using ZV::Index3i;
using ZV::TexelSample;
using ZV::TexelTriangleMap;
using ZV::Vector2d;
using ZV::Vector3d;

// A UV mesh with its surface placed at (u, v, 0), so sample positions show where in UV space a texel
// landed.
struct UVMesh
{
    std::vector<Vector2d> UVs;
    std::vector<Index3i> Triangles;

    // The view only points into the two vectors, so the mesh must outlive it and must not grow
    // while it is in use.
    ZV::UVMeshView View() const
    {
        ZV::UVMeshView view;
        view.UVs = UVs.data();
        view.UVStride = sizeof(Vector2d);
        view.Triangles = Triangles.data();
        view.TriangleCount = static_cast<int>(Triangles.size());
        view.TriangleStride = sizeof(Index3i);
        return view;
    }

    // w holds the weights of the corners a, b and c, so (1, 0, 0) gives corner a exactly.
    Vector3d SurfacePoint(int triangle, const Vector3d& w) const
    {
        const Index3i& t = Triangles[static_cast<std::size_t>(triangle)];
        const Vector2d p = UVs[static_cast<std::size_t>(t.a)] * w.x + UVs[static_cast<std::size_t>(t.b)] * w.y + UVs[static_cast<std::size_t>(t.c)] * w.z;
        return {p.x, p.y, 0.0};
    }
};

// Two triangles covering [0, maxU] x [0, 1].
UVMesh Rectangle(double maxU)
{
    // Both triangles share the diagonal from (0, 0) to (maxU, 1); the first lies below it and the
    // second above.
    return UVMesh{{{0, 0}, {maxU, 0}, {maxU, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}}};
}

// A jittered grid of triangles with a few gaps, over most of UV space.
UVMesh JitteredGrid(int cells)
{
    UVMesh mesh;
    // The fixed seed repeats the same mesh for each build.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int y = 0; y <= cells; ++y)
    {
        for (int x = 0; x <= cells; ++x)
        {
            // Border vertices stay put, which keeps the outline a straight square from 0.05 to
            // 0.95. Inner ones shift by at most 0.3 of a cell.
            const bool inner = x > 0 && y > 0 && x < cells && y < cells;
            mesh.UVs.push_back({(x + (inner ? jitter(random) : 0.0)) / cells * 0.9 + 0.05, (y + (inner ? jitter(random) : 0.0)) / cells * 0.9 + 0.05});
        }
    }
    for (int y = 0; y < cells; ++y)
    {
        for (int x = 0; x < cells; ++x)
        {
            // Leaves out about one cell in eleven, starting with cell (0, 0), to make holes inside
            // the mesh.
            if ((x * 7 + y * 3) % 11 == 0)
                continue;
            // A row has cells + 1 vertices, so v + cells + 2 is the diagonal neighbour. With 23
            // cells, the cell at v = 1 uses 1, 2, 26 and 1, 26, 25.
            const int v = y * (cells + 1) + x;
            mesh.Triangles.push_back({v, v + 1, v + cells + 2});
            mesh.Triangles.push_back({v, v + cells + 2, v + cells + 1});
        }
    }
    return mesh;
}

bool BuildMap(TexelTriangleMap& map, const UVMesh& mesh, int width, int height)
{
    return TexelTriangleMap::Build(map, mesh.View(), width, height, [&](int t, const Vector3d& w) { return mesh.SurfacePoint(t, w); });
}

// Plain search over the samples; null means that the texel was not mapped.
const TexelSample* FindTexel(const TexelTriangleMap& map, int x, int y)
{
    for (const TexelSample& sample : map.Samples)
    {
        if (sample.X == x && sample.Y == y)
            return &sample;
    }
    return nullptr;
}

class TexelTriangleMapTest : public ::testing::Test
{
protected:
    // The backend choice outlasts a single Build, so it is set again before each test instead of
    // relying on what the previous one left.
    void SetUp() override { ZV::Testing::UseTbbBackend(); }
};

TEST_F(TexelTriangleMapTest, TexelsNearATriangleMapToItsBoundary)
{
    // 10 texels across: texel x has its centre at (x + 0.5) / 10, so its distance outside the rectangle
    // is (x + 0.5) / 10 - maxU.
    struct Case
    {
        double MaxU;
        int TexelX;
        bool Mapped;
    };
    // The cases put the reach between 1.5 and 2.1 texels. An edge at 0.44 is used because texel
    // centres are a whole texel apart, so an edge at 0.5 can only give distances of 0.5, 1.5, 2.5.
    const Case cases[] = {
        {0.5, 4, true},   // inside
        {0.5, 5, true},   // 0.5 texels outside
        {0.5, 6, true},   // 1.5 texels outside
        {0.44, 6, false}, // 2.1 texels outside
        {0.5, 7, false},  // 2.5 texels outside
    };
    for (const Case& c : cases)
    {
        const UVMesh mesh = Rectangle(c.MaxU);
        TexelTriangleMap map;
        ASSERT_TRUE(BuildMap(map, mesh, 10, 10));
        // Row 3 has its centre at v = 0.35, well inside the rectangle, so only the distance in u
        // decides.
        const TexelSample* sample = FindTexel(map, c.TexelX, 3);
        ASSERT_EQ(sample != nullptr, c.Mapped) << "edge " << c.MaxU << ", texel " << c.TexelX;
        if (!sample)
            continue;
        const double u = (c.TexelX + 0.5) / 10;
        // Texel 5 has u = 0.55, which is pulled back to the edge at 0.5; texel 4 at 0.45 keeps its
        // own place.
        EXPECT_NEAR(sample->Position.x, std::min(u, c.MaxU), 1e-12) << "outside texels land on the boundary";
        EXPECT_NEAR(sample->Position.y, 0.35, 1e-12);
        EXPECT_GE(sample->TriangleID, 0);
    }
}

TEST_F(TexelTriangleMapTest, MeshFarFromEveryTexelCentreHasNoSamples)
{
    // Texel centres of a 10 x 10 map reach u = 0.95; a triangle starting at MinU is MinU - 0.95 away.
    struct Case
    {
        double MinU;
        bool HasSamples;
    };
    // 1.1 is 0.15 or 1.5 texels away and still reached; 1.16 is 2.1 texels away and is not.
    for (const Case c : {Case{1.1, true}, Case{1.16, false}})
    {
        const UVMesh mesh{{{c.MinU, 0.4}, {c.MinU + 0.1, 0.4}, {c.MinU, 0.6}}, {{0, 1, 2}}};
        TexelTriangleMap map;
        // A mesh that reaches no texel is still a successful build, just one with no samples and
        // empty bounds.
        ASSERT_TRUE(BuildMap(map, mesh, 10, 10));
        EXPECT_EQ(!map.Samples.empty(), c.HasSamples) << c.MinU;
        EXPECT_EQ(!map.Bounds.IsEmpty(), c.HasSamples) << c.MinU;
    }
}

TEST_F(TexelTriangleMapTest, TrianglesWithNegativeIndicesAreNotCovered)
{
    UVMesh mesh = Rectangle(1.0);
    mesh.Triangles.insert(mesh.Triangles.begin(), Index3i(-1, -1, -1));
    // The list is now bad, good, bad, good, and a single negative index is enough to rule a
    // triangle out.
    mesh.Triangles.insert(mesh.Triangles.begin() + 2, Index3i(0, -1, 2));
    TexelTriangleMap map;
    ASSERT_TRUE(BuildMap(map, mesh, 8, 8));
    EXPECT_EQ(map.Samples.size(), 64u);
    // Skipped triangles keep their place in the numbering, so the good ones are 1 and 3, not 0 and
    // 1.
    for (const TexelSample& sample : map.Samples)
        EXPECT_TRUE(sample.TriangleID == 1 || sample.TriangleID == 3) << sample.TriangleID;
}

TEST_F(TexelTriangleMapTest, NonFinitePositionsFallBackToTheFirstCorner)
{
    const UVMesh mesh = Rectangle(1.0);
    TexelTriangleMap map;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The surface is finite only at the first corner, where it returns the triangle number in x.
    // One NaN component elsewhere must be enough to trigger the fallback.
    ASSERT_TRUE(TexelTriangleMap::Build(map, mesh.View(), 4, 4, [&](int t, const Vector3d& w) {
        return w == Vector3d(1, 0, 0) ? Vector3d(t, 7, 7) : Vector3d(nan, 0, 0);
    }));
    ASSERT_EQ(map.Samples.size(), 16u);
    for (const TexelSample& sample : map.Samples)
        EXPECT_EQ(sample.Position, Vector3d(sample.TriangleID, 7, 7));
}

TEST_F(TexelTriangleMapTest, RefusesSizesItCannotLoopOver)
{
    const UVMesh mesh = Rectangle(1.0);
    TexelTriangleMap map;
    // Filling the map first shows that a refused Build empties it instead of leaving the old
    // samples behind.
    ASSERT_TRUE(BuildMap(map, mesh, 4, 4));
    struct Case
    {
        int Width;
        int Height;
    };
    // 65536 * 65536 is 2^32, more than a 32-bit int can count.
    for (const Case c : {Case{0, 4}, Case{4, -1}, Case{65536, 65536}})
    {
        EXPECT_FALSE(BuildMap(map, mesh, c.Width, c.Height)) << c.Width << " x " << c.Height;
        EXPECT_TRUE(map.Samples.empty());
        EXPECT_TRUE(map.Bounds.IsEmpty());
    }
}

TEST_F(TexelTriangleMapTest, SerialAndParallelBackendsGiveIdenticalMaps)
{
    const UVMesh mesh = JitteredGrid(23);
    TexelTriangleMap serial;
    ZV::Testing::UseSerialBackend();
    ASSERT_TRUE(BuildMap(serial, mesh, 160, 96));
    TexelTriangleMap parallel;
    ZV::Testing::UseTbbBackend();
    ASSERT_TRUE(BuildMap(parallel, mesh, 160, 96));

    // Between half and all texels must be mapped, so the comparison sees both covered and empty
    // areas.
    ASSERT_GT(serial.Samples.size(), 160u * 96u / 2);
    ASSERT_LT(serial.Samples.size(), 160u * 96u);
    ASSERT_EQ(serial.Samples.size(), parallel.Samples.size());
    for (std::size_t i = 0; i < serial.Samples.size(); ++i)
    {
        const TexelSample& a = serial.Samples[i];
        const TexelSample& b = parallel.Samples[i];
        // Positions are compared exactly and by index: the backend may change neither the
        // rounding, nor the chosen triangle, nor the order.
        ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.TriangleID == b.TriangleID && a.Position == b.Position) << "sample " << i;
    }
    EXPECT_EQ(serial.Bounds, parallel.Bounds);

    // Rebuilt from the samples, starting empty, to show that the stored bounds enclose exactly
    // these positions.
    ZV::AxisBox3d bounds;
    for (std::size_t i = 0; i < parallel.Samples.size(); ++i)
    {
        const TexelSample& sample = parallel.Samples[i];
        bounds.Contain(sample.Position);
        if (i > 0)
        {
            const TexelSample& previous = parallel.Samples[i - 1];
            // A strict increase also rules out two samples for one texel.
            ASSERT_LT(previous.Y * 160 + previous.X, sample.Y * 160 + sample.X) << "row-major texel order";
        }
    }
    EXPECT_EQ(bounds, parallel.Bounds);
}

} // namespace
