/*
 * Builds small meshes from triangle lists and checks the resulting tables: edges, triangle
 * neighbours, and the triangles and neighbours of each vertex. BuildFrom feeds the triangles to
 * Build through its callback, the flags choose the tables, and ListOf turns a stored list into a
 * plain vector to compare. Triangle neighbours cannot be built without edges, while the vertex
 * tables can. The last test covers the list container that holds the per-vertex tables.
 */
#include "ZorvaneCore/MeshConnectivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using ZV::Index3i;
using ZV::MeshConnectivity;
using ZV::MeshEdge;

constexpr int AllFlags = MeshConnectivity::BuildEdges | MeshConnectivity::BuildTriangleNeighbours |
                         MeshConnectivity::BuildVertexTriangles | MeshConnectivity::BuildVertexNeighbours;

// Runs Build on a list held in memory. The callback accepts each triangle, so a test that wants to
// reject one has to call Build itself.
bool BuildFrom(MeshConnectivity& mesh, int vertexCount, const std::vector<Index3i>& triangles, int flags)
{
    return mesh.Build(vertexCount, static_cast<int>(triangles.size()), [&](int t, Index3i& out) {
        out = triangles[static_cast<std::size_t>(t)];
        return true;
    }, flags);
}

std::vector<int> ListOf(const ZV::IndexListSet& set, int key)
{
    const auto list = set.List(key);
    return std::vector<int>(list.begin(), list.end());
}

std::vector<int> Sorted(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

TEST(MeshConnectivityTest, TwoTrianglesShareOneEdge)
{
    // 0---1
    // | / |
    // 2---3
    MeshConnectivity mesh;
    ASSERT_TRUE(BuildFrom(mesh, 4, {{0, 2, 1}, {1, 2, 3}}, AllFlags));

    // Edges are created as the corners are walked: 0-2, 2-1 and 1-0 from triangle 0, then 2-3 and
    // 3-1 from triangle 1, which finds 1-2 already there. That gives five.
    ASSERT_EQ(mesh.Edges.size(), 5u);
    const MeshEdge& shared = mesh.Edges[static_cast<std::size_t>(mesh.FindEdge(2, 1))];
    EXPECT_EQ(shared.LowVertex, 1);
    EXPECT_EQ(shared.HighVertex, 2);
    EXPECT_EQ(shared.FirstTriangle, 0);
    EXPECT_EQ(shared.SecondTriangle, 1);
    EXPECT_EQ(mesh.FindEdge(0, 3), -1);

    // Entries follow the triangle's own edges: the second edge of triangle 0, 2-1, borders
    // triangle 1, and -1 marks an edge with no other triangle.
    EXPECT_EQ(mesh.TriangleNeighbours[0], Index3i(-1, 1, -1));
    EXPECT_EQ(mesh.TriangleNeighbours[1], Index3i(0, -1, -1));
    EXPECT_EQ(ListOf(mesh.VertexEdges, 2), (std::vector<int>{0, 1, 3})) << "creation order";
    EXPECT_EQ(ListOf(mesh.VertexNeighbours, 2), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(ListOf(mesh.VertexTriangles, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(ListOf(mesh.VertexTriangles, 3), (std::vector<int>{1}));
    EXPECT_EQ(mesh.NonManifoldEdgeTriangles.NumKeys(), 0);
}

TEST(MeshConnectivityTest, ThreeOrMoreTrianglesOnAnEdgeMakeItNonManifold)
{
    MeshConnectivity mesh;
    ASSERT_TRUE(BuildFrom(mesh, 6, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {5, 1, 0}}, AllFlags));

    const MeshEdge& edge = mesh.Edges[static_cast<std::size_t>(mesh.FindEdge(0, 1))];
    EXPECT_TRUE(edge.IsNonManifold());
    // A non-manifold edge has no pair of triangles to store: FirstTriangle is -1 and
    // SecondTriangle becomes the key of its list in NonManifoldEdgeTriangles.
    EXPECT_EQ(edge.FirstTriangle, -1);
    ASSERT_EQ(edge.SecondTriangle, 0);
    EXPECT_EQ(ListOf(mesh.NonManifoldEdgeTriangles, 0), (std::vector<int>{0, 1, 2, 3}));
    // The value -2 marks an edge shared by more than two triangles, unlike -1 for a border. In
    // triangle 3, {5, 1, 0}, the shared edge 1-0 comes second, hence b.
    EXPECT_EQ(mesh.TriangleNeighbours[0], Index3i(-2, -1, -1));
    EXPECT_EQ(mesh.TriangleNeighbours[1].a, -2);
    EXPECT_EQ(mesh.TriangleNeighbours[3].b, -2);
    EXPECT_EQ(Sorted(ListOf(mesh.VertexTriangles, 0)), (std::vector<int>{0, 1, 2, 3}));
}

TEST(MeshConnectivityTest, VertexTrianglesIncludeTrianglesReachedOnlyThroughNonManifoldEdges)
{
    // Triangle 0's two edges at vertex 0 are both non-manifold.
    const std::vector<Index3i> triangles = {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 2, 5}, {0, 2, 6}};
    MeshConnectivity withEdges;
    ASSERT_TRUE(BuildFrom(withEdges, 7, triangles, MeshConnectivity::BuildEdges | MeshConnectivity::BuildVertexTriangles));
    MeshConnectivity withoutEdges;
    ASSERT_TRUE(BuildFrom(withoutEdges, 7, triangles, MeshConnectivity::BuildVertexTriangles));
    // The build without edges serves as the reference. Its lists are in triangle order, while
    // those built with edges are sorted before comparing.
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ(Sorted(ListOf(withEdges.VertexTriangles, v)), ListOf(withoutEdges.VertexTriangles, v)) << "vertex " << v;
    EXPECT_EQ(ListOf(withoutEdges.VertexTriangles, 0), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MeshConnectivityTest, WithoutEdgesEachVertexListsItsTrianglesOnceInTriangleOrder)
{
    MeshConnectivity mesh;
    ASSERT_TRUE(BuildFrom(mesh, 5, {{3, 1, 0}, {0, 0, 2}, {4, 3, 2}, {1, 3, 4}},
                          MeshConnectivity::BuildVertexTriangles | MeshConnectivity::BuildVertexNeighbours));
    struct Case
    {
        int Vertex;
        std::vector<int> Triangles;
        std::vector<int> Neighbours;
    };
    // Triangle 1 has vertex 0 twice yet is listed once, and 0 is not its own neighbour. For vertex
    // 3, triangle 0 adds 1 and 0, triangle 2 adds 4 and 2, and triangle 3 adds nothing new.
    const Case cases[] = {
        {0, {0, 1}, {3, 1, 2}},
        {3, {0, 2, 3}, {1, 0, 4, 2}},
        {2, {1, 2}, {0, 4, 3}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ListOf(mesh.VertexTriangles, c.Vertex), c.Triangles) << "vertex " << c.Vertex;
        EXPECT_EQ(ListOf(mesh.VertexNeighbours, c.Vertex), c.Neighbours) << "vertex " << c.Vertex;
    }
    EXPECT_TRUE(mesh.Edges.empty());
}

TEST(MeshConnectivityTest, SkippedTrianglesTakeNoPart)
{
    // Rejected by the callback, with a negative index, and with an index past the vertex count.
    const std::vector<Index3i> triangles = {{0, 1, 2}, {1, 2, 3}, {-1, 2, 3}, {2, 1, 9}};
    for (const int flags : {AllFlags, int(MeshConnectivity::BuildVertexTriangles)})
    {
        MeshConnectivity mesh;
        // Skipping is not an error: Build still succeeds, and the two triangles with bad indices
        // keep their places in TriangleNeighbours with invalid entries.
        ASSERT_TRUE(mesh.Build(4, 4, [&](int t, Index3i& out) {
            out = triangles[static_cast<std::size_t>(t)];
            return t != 1;
        }, flags));
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(ListOf(mesh.VertexTriangles, v), v < 3 ? std::vector<int>{0} : std::vector<int>{}) << "vertex " << v;
        if (flags & MeshConnectivity::BuildEdges)
        {
            EXPECT_EQ(mesh.Edges.size(), 3u);
            EXPECT_EQ(mesh.TriangleNeighbours[2], Index3i::Invalid());
            EXPECT_EQ(mesh.TriangleNeighbours[3], Index3i::Invalid());
        }
    }
}

TEST(MeshConnectivityTest, RefusesTriangleNeighboursWithoutEdgesAndBadCounts)
{
    MeshConnectivity mesh;
    // This build succeeds first so that the refused one has something to clear.
    ASSERT_TRUE(BuildFrom(mesh, 3, {{0, 1, 2}}, AllFlags));
    EXPECT_FALSE(BuildFrom(mesh, 3, {{0, 1, 2}}, MeshConnectivity::BuildTriangleNeighbours | MeshConnectivity::BuildVertexTriangles));
    EXPECT_TRUE(mesh.TriangleNeighbours.empty());
    EXPECT_EQ(mesh.VertexTriangles.NumKeys(), 0) << "nothing is built, and the previous build is gone";
    EXPECT_FALSE(BuildFrom(mesh, -1, {}, AllFlags));
}

TEST(IndexListSetTest, ListsAreStoredOnceAsCountThenEntries)
{
    ZV::IndexListSet set;
    set.Initialize(3, 4);
    const int entries[] = {7, 8, 9};
    EXPECT_TRUE(set.SetList(2, entries, 3));
    EXPECT_TRUE(set.SetList(0, entries, 0));
    EXPECT_FALSE(set.SetList(2, entries, 1)) << "a key is set once";
    EXPECT_FALSE(set.SetList(3, entries, 1));
    EXPECT_FALSE(set.SetList(-1, entries, 1));

    // Key 2 starts at offset 0 of Data with its count 3, then its entries. An empty list is
    // accepted but stores nothing, so key 0 keeps offset -1 like the unset key 1, and the refused
    // calls add no data.
    EXPECT_EQ(std::vector<int>(set.Offsets.begin(), set.Offsets.end()), (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(std::vector<int>(set.Data.begin(), set.Data.end()), (std::vector<int>{3, 7, 8, 9}));
    EXPECT_EQ(set.Count(0), 0);
    EXPECT_EQ(set.Count(2), 3);
    EXPECT_EQ(ListOf(set, 2), (std::vector<int>{7, 8, 9}));
}

} // namespace
