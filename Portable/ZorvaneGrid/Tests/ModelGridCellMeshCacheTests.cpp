/*
 * Checks the prebuilt meshes that ModelGridCellMeshCache makes for one cell size, and the face
 * normal functions beside it. The flat-sided shapes are compared with a table of vertices, faces
 * and groups, then tested for outward flat normals and for UVs that fill the unit square. They
 * share one cache, which is initialised once before the suite runs and only read afterwards. The
 * cylinder builds its own caches, because its side groups depend on the proportions of the cell.
 */
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridFaceNormal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZV;

namespace
{
struct Face
{
    // Compared as an exact list, so both the first corner and the winding matter.
    std::vector<int32_t> Vertices;
    // On the box, 0 to 5 stand for +X, -X, +Y, -Y, +Z and -Z. Sloped faces reuse one of these,
    // such as 4 for the ramp's slope, while the cut face of CutCorner has its own group, 6.
    int32_t Group;
};

struct ShapeCase
{
    const char* Name;
    // A pointer to member, so the table can name a mesh before any cache is initialised;
    // Cache.*c.Mesh picks it from the shared one.
    PolyMesh ModelGridCellMeshCache::*Mesh;
    std::vector<Vector3d> Vertices;  // in units of the cell size
    std::vector<Face> Faces;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Three different sizes, so that a swapped or unscaled axis shows. The pyramid's tip at (0.5, 0.5,
// 1) becomes (0.5, 1, 3).
const Vector3d CellSize(1, 2, 3);

const ShapeCase Shapes[] = {
    {"Box", &ModelGridCellMeshCache::BoxMesh,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
     {{{2, 1, 5, 6}, 0}, {{4, 0, 3, 7}, 1}, {{7, 3, 2, 6}, 2}, {{0, 4, 5, 1}, 3}, {{4, 7, 6, 5}, 4}, {{0, 1, 2, 3}, 5}}},
    {"Ramp", &ModelGridCellMeshCache::RampMesh,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}},
     {{{0, 1, 2, 3}, 5}, {{0, 4, 5, 1}, 3}, {{5, 4, 3, 2}, 4}, {{4, 0, 3}, 1}, {{2, 1, 5}, 0}}},
    {"Corner", &ModelGridCellMeshCache::CornerMesh,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {{{0, 1, 2}, 5}, {{0, 2, 3}, 1}, {{0, 3, 1}, 3}, {{1, 3, 2}, 4}}},
    {"Pyramid", &ModelGridCellMeshCache::PyramidMesh,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
     {{{0, 1, 2, 3}, 5}, {{1, 0, 4}, 3}, {{2, 1, 4}, 0}, {{3, 2, 4}, 2}, {{0, 3, 4}, 1}}},
    {"Peak", &ModelGridCellMeshCache::PeakMesh,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.5, 1}, {1, 0.5, 1}},
     {{{0, 1, 2, 3}, 5}, {{0, 3, 4}, 1}, {{2, 1, 5}, 0}, {{3, 2, 5, 4}, 2}, {{1, 0, 4, 5}, 3}}},
    {"CutCorner", &ModelGridCellMeshCache::CutCornerMesh,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}},
     {{{0, 1, 6, 2}, 5}, {{0, 2, 5, 3}, 1}, {{0, 3, 4, 1}, 3}, {{3, 5, 4}, 4}, {{5, 2, 6}, 2}, {{6, 1, 4}, 0}, {{4, 5, 6}, 6}}},
};

class CachedShapeTest : public testing::TestWithParam<ShapeCase>
{
protected:
    static void SetUpTestSuite() { Cache.Initialize(CellSize); }
    static ModelGridCellMeshCache Cache;
};
ModelGridCellMeshCache CachedShapeTest::Cache;

std::vector<int32_t> FaceVertices(const PolyMesh& mesh, int32_t face)
{
    small_vector<int32_t> vertices;
    mesh.GetFaceVertices(mesh.Faces[face], vertices);
    return std::vector<int32_t>(vertices.begin(), vertices.end());
}

std::vector<Vector3d> FacePositions(const PolyMesh& mesh, int32_t face)
{
    small_vector<Vector3d> positions;
    mesh.GetFacePositions(mesh.Faces[face], positions);
    return std::vector<Vector3d>(positions.begin(), positions.end());
}

// Per-corner element indices of a face in channel 0 of a kind.
std::vector<int32_t> CornerElements(const PolyMesh& mesh, int32_t face, int kind)
{
    const PolyMesh::FaceID id = mesh.Faces[face];
    // The index of a face ID counts within the table of its kind, so the kind has to be tested
    // before the index is used. Kind 0 of this function selects normals, and any other value
    // selects UVs.
    if (id.Kind == PolyMesh::TriangleKind)
    {
        const Index3i e = kind == 0 ? mesh.Normals.TriangleEntries[id.Index] : mesh.UVs.TriangleEntries[id.Index];
        return {e.a, e.b, e.c};
    }
    if (id.Kind == PolyMesh::QuadKind)
    {
        const Index4i e = kind == 0 ? mesh.Normals.QuadEntries[id.Index] : mesh.UVs.QuadEntries[id.Index];
        return {e.a, e.b, e.c, e.d};
    }
    const PolyMesh::Polygon& polygon = mesh.Polygons[id.Index];
    const unsafe_vector<int32_t>& list = kind == 0 ? polygon.Normals : polygon.UVs;
    // Channel 0 occupies the first NumCorners entries of the list, so only those are copied.
    return std::vector<int32_t>(list.begin(), list.begin() + polygon.NumCorners);
}

// The list must not be empty, since the sum is divided by its size.
Vector3d Centroid(const std::vector<Vector3d>& points)
{
    Vector3d sum;
    for (const Vector3d& p : points)
        sum += p;
    return sum / double(points.size());
}

// The tabled solids are convex, so the average of their vertices lies inside and can serve to tell
// outward from inward.
Vector3d ShapeCentroid(const PolyMesh& mesh)
{
    return Centroid(std::vector<Vector3d>(mesh.Vertices.begin(), mesh.Vertices.end()));
}

// Every face is planar-mapped into the unit square, centred, filling it along its longer side.
void ExpectUnitSquareUVs(const PolyMesh& mesh, int32_t face, const std::string& what)
{
    const std::vector<int32_t> uvs = CornerElements(mesh, face, 1);
    // The starting values are inverted, so the first corner replaces them. A face without corners
    // would leave a sum of 0 and fail the checks below.
    double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
    for (int32_t element : uvs)
    {
        // A failing ASSERT leaves only this helper; the calling test goes on with its next face.
        ASSERT_GE(element, 0) << what;
        const Vector2d uv = mesh.UVs.Elements[mesh.UVs.ElementIndex(0, element)];
        for (int axis = 0; axis < 2; ++axis)
        {
            low[axis] = std::min(low[axis], uv[axis]);
            high[axis] = std::max(high[axis], uv[axis]);
        }
    }
    // A minimum and maximum that add up to 1 are centred on 0.5. A face of 1 by 3 units spans 0 to
    // 1 along its long side and 1/3 to 2/3 along the other.
    EXPECT_NEAR(low[0] + high[0], 1.0, 1e-9) << what;
    EXPECT_NEAR(low[1] + high[1], 1.0, 1e-9) << what;
    EXPECT_NEAR(std::max(high[0] - low[0], high[1] - low[1]), 1.0, 1e-9) << what;
}
} // namespace

TEST_P(CachedShapeTest, HasTheTabledVerticesFacesAndGroups)
{
    const ShapeCase& c = GetParam();
    const PolyMesh& mesh = Cache.*c.Mesh;
    // The sizes have to match before the loops index both lists. Exact comparison of positions
    // works because the factors 0, 0.5 and 1 scale these sizes without rounding.
    ASSERT_EQ(mesh.Vertices.size(), c.Vertices.size());
    for (size_t v = 0; v < c.Vertices.size(); ++v)
        EXPECT_EQ(mesh.Vertices[v], c.Vertices[v] * CellSize) << "vertex " << v;
    ASSERT_EQ(mesh.NumFaces(), int32_t(c.Faces.size()));
    EXPECT_EQ(mesh.FaceOption, 1);
    for (int32_t f = 0; f < mesh.NumFaces(); ++f)
    {
        EXPECT_EQ(FaceVertices(mesh, f), c.Faces[f].Vertices) << "face " << f;
        EXPECT_EQ(mesh.FaceGroups[f], c.Faces[f].Group) << "face " << f;
    }
}

TEST_P(CachedShapeTest, FacesCarryOutwardFlatNormalsAndUnitSquareUVs)
{
    const ShapeCase& c = GetParam();
    const PolyMesh& mesh = Cache.*c.Mesh;
    ASSERT_EQ(mesh.Normals.ChannelCount, 1);
    ASSERT_EQ(mesh.UVs.ChannelCount, 1);
    EXPECT_EQ(mesh.Normals.ElementCount[0], mesh.NumFaces()) << "one normal element per face";
    const Vector3d inside = ShapeCentroid(mesh);
    for (int32_t f = 0; f < mesh.NumFaces(); ++f)
    {
        const std::vector<int32_t> normals = CornerElements(mesh, f, 0);
        ASSERT_FALSE(normals.empty());
        for (int32_t element : normals)
            EXPECT_EQ(element, normals[0]) << "corners share the face's normal";
        // Normals are stored as floats, hence the tolerance of 1e-6 where the UV checks use 1e-9.
        const Vector3d normal(mesh.Normals.Elements[mesh.Normals.ElementIndex(0, normals[0])]);
        const std::vector<Vector3d> positions = FacePositions(mesh, f);
        EXPECT_NEAR(normal.Length(), 1.0, 1e-6);
        // The vector from the middle of the solid to the middle of the face points outward, so a
        // positive dot product means the normal does too.
        EXPECT_GT(Dot(normal, Centroid(positions) - inside), 0.0) << c.Name << " face " << f << " points inward";
        for (const Vector3d& p : positions)
            EXPECT_NEAR(Dot(normal, p - positions[0]), 0.0, 1e-6) << "flat";
        ExpectUnitSquareUVs(mesh, f, std::string(c.Name) + " face " + std::to_string(f));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CachedShapeTest, testing::ValuesIn(Shapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.Name; });

TEST(ModelGridCellMeshCache, StartsEmittingUVsWithBoxDirectionsInFaceOrder)
{
    ModelGridCellMeshCache cache;
    EXPECT_EQ(cache.bEmitUVs, 1);
    cache.Initialize({1, 1, 1});
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(cache.BoxFaceDirections[face], face);
}

TEST(ModelGridCellMeshCache, CylinderGroupsFollowItsScaledSides)
{
    struct Case
    {
        Vector3d CellSize;
        std::vector<int32_t> SideGroups;
    };
    // A side's group follows the main axis of its scaled direction. In the cell {1, 3, 1}, side 1
    // runs from (0.354, 1.061) to (0, 1.5) about the centre, so its outward direction is (0.439,
    // 0.354) and it belongs to +X, group 0. In a square cell the same side leans towards +Y, group
    // 2. The height has no effect, as {2, 2, 5} shows.
    const Case cases[] = {{{1, 1, 1}, {0, 2, 2, 1, 1, 3, 3, 0}}, {{2, 2, 5}, {0, 2, 2, 1, 1, 3, 3, 0}}, {{1, 3, 1}, {0, 0, 1, 1, 1, 1, 0, 0}}};
    for (const Case& c : cases)
    {
        ModelGridCellMeshCache cache;
        cache.Initialize(c.CellSize);
        const PolyMesh& mesh = cache.CylinderMesh;
        ASSERT_EQ(mesh.Vertices.size(), 16u);
        ASSERT_EQ(mesh.NumFaces(), 10);
        // Vertices 0 to 7 are the bottom ring and 8 to 15 the top ring. The top face lists its
        // ring backwards because it faces the other way.
        EXPECT_EQ(FaceVertices(mesh, 0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(FaceVertices(mesh, 1), (std::vector<int32_t>{15, 14, 13, 12, 11, 10, 9, 8}));
        EXPECT_EQ(mesh.FaceGroups[0], 5);
        EXPECT_EQ(mesh.FaceGroups[1], 4);
        for (int i = 0; i < 8; ++i)
        {
            // The remainder closes the ring: side 7 is {7, 15, 8, 0}.
            EXPECT_EQ(FaceVertices(mesh, 2 + i), (std::vector<int32_t>{i, 8 + i, 8 + (i + 1) % 8, (i + 1) % 8}));
            EXPECT_EQ(mesh.FaceGroups[2 + i], c.SideGroups[i]) << "side " << i << " of cell " << c.CellSize.y;
            // The sides keep the round cylinder's normals, whatever the cell's proportions.
            const Vector3f normal = mesh.Normals.Elements[CornerElements(mesh, 2 + i, 0)[0]];
            // Side i spans the angles from 45 * i to 45 * (i + 1) degrees, so its normal points at
            // the middle, 22.5 degrees on.
            const double angle = (45.0 * i + 22.5) * std::acos(-1.0) / 180.0;
            EXPECT_NEAR(normal.x, std::cos(angle), 1e-6);
            EXPECT_NEAR(normal.y, std::sin(angle), 1e-6);
            EXPECT_EQ(normal.z, 0.0f);
        }
        const double angle = std::acos(-1.0) / 4;
        // The ring is centred in the cell, so coordinates are half the size times 1 + cosine or
        // sine. Vertex 9 is the top partner of vertex 1, both at 45 degrees.
        EXPECT_NEAR(mesh.Vertices[1].x, c.CellSize.x / 2 * (1 + std::cos(angle)), 1e-12);
        EXPECT_NEAR(mesh.Vertices[9].y, c.CellSize.y / 2 * (1 + std::sin(angle)), 1e-12);
        EXPECT_EQ(mesh.Vertices[9].z, c.CellSize.z);
        EXPECT_EQ(Vector3d(mesh.Normals.Elements[CornerElements(mesh, 0, 0)[3]]), Vector3d(0, 0, -1));
        EXPECT_EQ(Vector3d(mesh.Normals.Elements[CornerElements(mesh, 1, 0)[3]]), Vector3d(0, 0, 1));
        for (int32_t f = 0; f < mesh.NumFaces(); ++f)
            ExpectUnitSquareUVs(mesh, f, "cylinder face " + std::to_string(f));
    }
}

TEST(ModelGridFaceNormal, FollowsTheGridWindingAndZeroesDegenerateFaces)
{
    // The first two edges are (0, -1, 0) and (0, 0, 1), whose right-handed cross product is (-1,
    // 0, 0). The grid's winding is the opposite one, so the expected normal is +X.
    const Vector3d plusX[] = {{1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}};
    EXPECT_EQ(ComputeModelGridFaceNormal(plusX, 4), Vector3d(1, 0, 0));
    // Corners 1 and 2 coincide, as do 0 and 3, so the face has no area and must give zero instead
    // of a division by zero length.
    const Vector3d collapsed[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(ComputeModelGridFaceNormal(collapsed, 4), Vector3d(0, 0, 0));
    // A vector as short as 1e-8 becomes zero and is not scaled up, while a length of 2 is
    // normalised to 1.
    EXPECT_EQ(ToModelGridFloatNormal({1e-8, 0, 0}), Vector3f(0, 0, 0));
    EXPECT_EQ(ToModelGridFloatNormal({0, 2, 0}), Vector3f(0, 1, 0));
}
