/*
 * Checks the polygon shapes built for corner cuts and edge chamfers from a cell size and small
 * integer parameters. Exact positions, emit order and colour slots are pinned for one sample of
 * each, and outward winding is checked over several parameters. At the largest parameters the
 * shapes must have the same faces as the cached cut corner and ramp meshes, compared as sets of
 * points so that winding and face order do not matter.
 */
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridFaceNormal.h"
#include "ZorvaneGrid/ModelGridParametricShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace ZV;

namespace
{
using PointSet = std::set<std::tuple<double, double, double>>;

// Corners merge only when their coordinates are exactly equal, so a collapsed edge counts as one
// point.
PointSet DistinctPoints(const std::vector<Vector3d>& points)
{
    PointSet set;
    for (const Vector3d& p : points)
        set.insert({p.x, p.y, p.z});
    return set;
}

std::vector<Vector3d> PolygonPositions(const ModelGridParametricShape& shape, int polygon)
{
    std::vector<Vector3d> positions;
    // Corner order is kept, because the normal computed from these positions depends on the
    // winding.
    const ModelGridParametricShape::Polygon& p = shape.Polygons[polygon];
    for (int i = 0; i < p.NumCorners; ++i)
        positions.push_back(shape.Positions[p.Corners[i]]);
    return positions;
}

// The faces with area, each as its set of distinct corner positions.
std::multiset<PointSet> Outline(const ModelGridParametricShape& shape)
{
    // A multiset also keeps the number of faces, so a doubled face would not go unnoticed.
    std::multiset<PointSet> faces;
    for (int i = 0; i < shape.NumPolygons; ++i)
    {
        const PointSet points = DistinctPoints(PolygonPositions(shape, i));
        if (points.size() >= 3)
            faces.insert(points);
    }
    return faces;
}

// Mesh faces are not filtered by area, so a degenerate mesh face would make the comparison with a
// shape fail.
std::multiset<PointSet> Outline(const PolyMesh& mesh)
{
    std::multiset<PointSet> faces;
    for (int32_t f = 0; f < mesh.NumFaces(); ++f)
    {
        small_vector<Vector3d> positions;
        mesh.GetFacePositions(mesh.Faces[f], positions);
        faces.insert(DistinctPoints(std::vector<Vector3d>(positions.begin(), positions.end())));
    }
    return faces;
}

void ExpectOutwardFaces(const ModelGridParametricShape& shape, const Vector3d& inside, const char* what)
{
    for (int i = 0; i < shape.NumPolygons; ++i)
    {
        const std::vector<Vector3d> positions = PolygonPositions(shape, i);
        if (DistinctPoints(positions).size() < 3)
            continue;
        const Vector3d normal = ComputeModelGridFaceNormal(positions.data(), int(positions.size()));
        // The vector from the inside point to any corner of an outward face has a positive
        // component along the normal. The given point must therefore lie strictly within the
        // solid.
        EXPECT_GT(Dot(normal, positions[0] - inside), 1e-9) << what << " polygon " << i;
    }
}

std::vector<int32_t> EmitOrder(const ModelGridParametricShape& shape)
{
    return std::vector<int32_t>(shape.EmitOrder, shape.EmitOrder + shape.NumEmitted);
}

std::vector<int32_t> Slots(const ModelGridParametricShape& shape)
{
    std::vector<int32_t> slots;
    for (int i = 0; i < shape.NumPolygons; ++i)
        slots.push_back(shape.Polygons[i].ColorSlot);
    return slots;
}
} // namespace

TEST(ModelGridParametricShape, CornerCutGeometry)
{
    const Vector3d size(2, 4, 8);
    // A parameter p removes (p + 1) / 16 of its edge: 7 takes 1 of 2 along x, 3 takes 1 of 4 along
    // y, and 0 takes 0.5 of 8 along z.
    const ModelGridParametricShape shape = ModelGridParametricShape::MakeCornerCut(size, 7, 3, 0);
    EXPECT_EQ(EmitOrder(shape), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
    EXPECT_EQ(shape.Positions[0], Vector3d(1, 4, 8)) << "a = 7 removes half the edge";
    EXPECT_EQ(shape.Positions[1], Vector3d(2, 3, 8));
    EXPECT_EQ(shape.Positions[2], Vector3d(2, 4, 7.5));
    EXPECT_EQ(Slots(shape), (std::vector<int32_t>{6, 0, 2, 4, 1, 3, 5}));
    // Polygon 1 is the face at x = 2, where cut points 1 and 2 take the place of the removed
    // corner (2, 4, 8), making it a pentagon.
    EXPECT_EQ(std::vector<int32_t>(shape.Polygons[1].Corners, shape.Polygons[1].Corners + 5), (std::vector<int32_t>{4, 8, 1, 2, 7}));
    for (int a : {0, 6, 15})
        for (int c : {2, 15})
            ExpectOutwardFaces(ModelGridParametricShape::MakeCornerCut(size, a, 9, c), size * 0.25, "corner cut");
}

TEST(ModelGridParametricShape, FullCornerCutIsTheCutCorner)
{
    const ModelGridParametricShape shape = ModelGridParametricShape::MakeCornerCut({1, 2, 3}, 15, 15, 15);
    EXPECT_EQ(EmitOrder(shape), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9})) << "collapsed cut points are not emitted";
    // With 15 the cut points coincide with neighbouring corners, so the cut triangle refers to
    // corners 9, 7 and 8 instead.
    EXPECT_EQ(std::vector<int32_t>(shape.Polygons[0].Corners, shape.Polygons[0].Corners + 3), (std::vector<int32_t>{9, 7, 8}));
    ModelGridCellMeshCache cache;
    cache.Initialize({1, 2, 3});
    EXPECT_EQ(Outline(shape), Outline(cache.CutCornerMesh));
}

TEST(ModelGridParametricShape, EdgeChamferGeometry)
{
    const Vector3d size(2, 4, 8);
    // The chamfered edge runs along x at the top of y and z: 3 moves y from 4 to 3, and 7 moves z
    // from 8 to 4.
    const ModelGridParametricShape shape = ModelGridParametricShape::MakeEdgeChamfer(size, 3, 7);
    EXPECT_EQ(EmitOrder(shape), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(shape.Positions[6], Vector3d(0, 3, 8));
    EXPECT_EQ(shape.Positions[9], Vector3d(2, 4, 4));
    EXPECT_EQ(Slots(shape), (std::vector<int32_t>{6, 2, 4, 1, 0, 3, 5}));
    for (int a : {0, 8, 15})
        for (int b : {4, 15})
            ExpectOutwardFaces(ModelGridParametricShape::MakeEdgeChamfer(size, a, b), {1, 1, 1}, "edge chamfer");
}

TEST(ModelGridParametricShape, FullEdgeChamferIsTheRamp)
{
    const ModelGridParametricShape shape = ModelGridParametricShape::MakeEdgeChamfer({1, 2, 3}, 15, 15);
    EXPECT_EQ(EmitOrder(shape), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ModelGridCellMeshCache cache;
    // The cache needs the same cell size, since the outlines are compared by exact coordinates.
    cache.Initialize({1, 2, 3});
    EXPECT_EQ(Outline(shape), Outline(cache.RampMesh));
}
