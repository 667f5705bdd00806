#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "GroupTopology.h"
#include "MeshBoundaryLoops.h"
#include "MeshTestUtil.h"
#include "Selections/MeshConnectedComponents.h"

#include <gtest/gtest.h>

#include <set>

using namespace UE::Geometry;
using MeshTestUtil::MakeGrid;

namespace
{
// Each loop edge must run from its vertex to the next one the way its triangle is wound.
void ExpectLoopFollowsWinding(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop)
{
    const int32_t N = Loop.GetVertexCount();
    ASSERT_EQ(Loop.GetEdgeCount(), N);
    for (int32_t I = 0; I < N; ++I)
    {
        const FIndex2i Oriented = Mesh.GetOrientedBoundaryEdgeV(Loop.Edges[size_t(I)]);
        EXPECT_EQ(Oriented.A, Loop.Vertices[size_t(I)]);
        EXPECT_EQ(Oriented.B, Loop.Vertices[size_t((I + 1) % N)]);
    }
}

FDynamicMesh3 MakeCube(int32_t EdgeVertices)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d::Zero(), FVector3d(1, 1, 1));
    Box.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
    return FDynamicMesh3(&Box.Generate());
}
} // namespace

TEST(MeshBoundaryLoops, OuterBoundaryHolesAndBowties)
{
    FDynamicMesh3 Mesh = MakeGrid(6, 6);
    // Punch a hole: the two triangles of an interior quad and their neighbours of the next quad.
    for (int32_t Tid : {28, 29, 30, 31}) Mesh.RemoveTriangle(Tid);
    FMeshBoundaryLoops Loops(&Mesh);
    ASSERT_TRUE(Loops.Compute());
    ASSERT_EQ(Loops.GetLoopCount(), 2);
    const int32_t Outer = Loops.GetMaxVerticesLoopIndex();
    EXPECT_EQ(Loops[Outer].GetVertexCount(), 24);
    EXPECT_EQ(Loops[1 - Outer].GetVertexCount(), 6);
    for (const FEdgeLoop& Loop : Loops.Loops) ExpectLoopFollowsWinding(Mesh, Loop);
    EXPECT_EQ(Loops.FindLoopContainingVertex(0), Outer);

    // Reversal keeps each edge between its two vertices.
    FEdgeLoop Reversed = Loops[Outer];
    Reversed.Reverse();
    for (int32_t I = 0; I < Reversed.GetVertexCount(); ++I)
    {
        const FIndex2i V = Mesh.GetEdgeV(Reversed.Edges[size_t(I)]);
        EXPECT_TRUE(V.Contains(Reversed.Vertices[size_t(I)]) && V.Contains(Reversed.Vertices[size_t((I + 1) % Reversed.GetVertexCount())]));
    }

    // Two triangles touching at one vertex: two loops through the shared vertex.
    FDynamicMesh3 Bowtie;
    for (const FVector3d& P : {FVector3d(0, 0, 0), FVector3d(1, 1, 0), FVector3d(1, -1, 0), FVector3d(-1, 1, 0), FVector3d(-1, -1, 0)}) Bowtie.AppendVertex(P);
    Bowtie.AppendTriangle(0, 1, 2);
    Bowtie.AppendTriangle(0, 4, 3);
    FMeshBoundaryLoops BowtieLoops(&Bowtie);
    ASSERT_EQ(BowtieLoops.GetLoopCount(), 2);
    for (const FEdgeLoop& Loop : BowtieLoops.Loops)
    {
        EXPECT_EQ(Loop.GetVertexCount(), 3);
        EXPECT_GE(Loop.FindVertexIndex(0), 0);
        ExpectLoopFollowsWinding(Bowtie, Loop);
    }
    // A closed mesh has none.
    const FDynamicMesh3 Cube = MakeCube(3);
    EXPECT_EQ(FMeshBoundaryLoops(&Cube).GetLoopCount(), 0);
}

TEST(MeshConnectedComponents, ComponentsPredicatesAndGrowth)
{
    FDynamicMesh3 Mesh = MakeGrid(4, 2, true);
    // A second, separate grid.
    const FDynamicMesh3 Other = MakeGrid(2, 2);
    const int32_t Offset = Mesh.MaxVertexID();
    for (int32_t Vid : Other.VertexIndicesItr()) Mesh.AppendVertex(Other.GetVertex(Vid) + FVector3d(10, 0, 0));
    for (int32_t Tid : Other.TriangleIndicesItr())
    {
        const FIndex3i T = Other.GetTriangle(Tid);
        Mesh.AppendTriangle(FIndex3i(T.A + Offset, T.B + Offset, T.C + Offset), 7);
    }
    FMeshConnectedComponents Components(&Mesh);
    Components.FindConnectedTriangles();
    ASSERT_EQ(Components.Num(), 2);
    EXPECT_EQ(Components[0].Indices.size(), 16u);
    EXPECT_EQ(Components[0].Indices.front(), 0); // seeded from the lowest id
    EXPECT_EQ(Components[1].Indices.size(), 8u);

    // Not crossing group borders splits the first grid into its two halves.
    Components.FindConnectedTriangles([&Mesh](int32_t A, int32_t B) { return Mesh.GetTriangleGroup(A) == Mesh.GetTriangleGroup(B); });
    ASSERT_EQ(Components.Num(), 3);
    Components.SortByCount(false);
    EXPECT_EQ(Components[0].Indices.size(), 8u);
    EXPECT_EQ(Components[Components.GetLargestIndexByCount()].Indices.size(), 8u);

    std::vector<int32_t> Region;
    Components.FindConnectedTriangles(std::vector<int32_t>{0, 1, 2, 9, 16}, nullptr);
    EXPECT_EQ(Components.Num(), 3); // {0, 1, 2}, {9}, {16}
    FMeshConnectedComponents::GrowToConnectedTriangles(&Mesh, {17}, Region);
    EXPECT_EQ(Region.size(), 8u);
    Components.FindConnectedVertices();
    EXPECT_EQ(Components.Num(), 2);
}

TEST(GroupTopology, CubeFacesCornersAndLoopOrder)
{
    const FDynamicMesh3 Cube = MakeCube(4);
    FGroupTopology Topology(&Cube);
    EXPECT_EQ(Topology.Groups.size(), 6u);
    EXPECT_EQ(Topology.Corners.size(), 8u);
    EXPECT_EQ(Topology.Edges.size(), 12u);
    for (const FGroupTopology::FGroup& Group : Topology.Groups)
    {
        ASSERT_EQ(Group.Boundaries.size(), 1u);
        const std::vector<int32_t>& Loop = Group.Boundaries[0].GroupEdges;
        ASSERT_EQ(Loop.size(), 4u);
        EXPECT_EQ(Group.NeighbourGroupIDs.size(), 4u);
        EXPECT_FALSE(Group.Boundaries[0].bIsOnBoundary);
        // Consecutive group edges share a corner, all the way round.
        for (size_t I = 0; I < Loop.size(); ++I)
        {
            const FIndex2i A = Topology.Edges[size_t(Loop[I])].EndpointCorners, B = Topology.Edges[size_t(Loop[(I + 1) % Loop.size()])].EndpointCorners;
            EXPECT_TRUE(A.Contains(B.A) || A.Contains(B.B));
        }
    }
    for (const FGroupTopology::FGroupEdge& Edge : Topology.Edges) EXPECT_EQ(Edge.Span.GetVertexCount(), 4);

    // One group per triangle: every vertex is a corner, every mesh edge a group edge.
    FDynamicMesh3 PerTriangle = MakeCube(2);
    for (int32_t Tid : PerTriangle.TriangleIndicesItr()) PerTriangle.SetTriangleGroup(Tid, Tid + 1);
    FGroupTopology Fine(&PerTriangle);
    EXPECT_EQ(Fine.Corners.size(), 8u);
    EXPECT_EQ(Fine.Edges.size(), 18u);
    for (const FGroupTopology::FGroup& Group : Fine.Groups) EXPECT_EQ(Group.Boundaries.at(0).GroupEdges.size(), 3u);
}

TEST(GroupTopology, OpenAndClosedSurfaces)
{
    // One group on a closed sphere: a face without any boundary.
    FSphereGenerator Sphere;
    FDynamicMesh3 Ball(&Sphere.Generate());
    for (int32_t Tid : Ball.TriangleIndicesItr()) Ball.SetTriangleGroup(Tid, 0);
    FGroupTopology Closed(&Ball);
    ASSERT_EQ(Closed.Groups.size(), 1u);
    EXPECT_TRUE(Closed.Groups[0].Boundaries.empty());
    EXPECT_TRUE(Closed.Corners.empty());

    // A grid split into two groups: the border meets the open boundary at two corners, and each half is
    // bounded by two group edges (the border and its part of the boundary).
    const FDynamicMesh3 Grid = MakeGrid(4, 4, true);
    FGroupTopology Halves(&Grid);
    EXPECT_EQ(Halves.Corners.size(), 2u);
    EXPECT_EQ(Halves.Edges.size(), 3u);
    for (const FGroupTopology::FGroup& Group : Halves.Groups)
    {
        ASSERT_EQ(Group.Boundaries.size(), 1u);
        EXPECT_EQ(Group.Boundaries[0].GroupEdges.size(), 2u);
        EXPECT_TRUE(Group.Boundaries[0].bIsOnBoundary);
    }
    const int32_t Border = Halves.FindGroupEdgeID(Grid.FindEdge(2, 7));
    ASSERT_GE(Border, 0);
    EXPECT_EQ(Halves.Edges[size_t(Border)].Groups, FIndex2i(1, 2));
    EXPECT_EQ(Halves.GetGroupEdgeVertices(Border).size(), 5u);

    // A single group on an open grid: its boundary is one closed chain without corners.
    const FDynamicMesh3 Plain = MakeGrid(3, 3);
    FGroupTopology Single(&Plain);
    ASSERT_EQ(Single.Edges.size(), 1u);
    EXPECT_EQ(Single.Edges[0].EndpointCorners, FIndex2i::Invalid());
    EXPECT_EQ(Single.Edges[0].Span.GetVertexCount(), 12);
    EXPECT_EQ(Single.Groups[0].Boundaries.at(0).GroupEdges.size(), 1u);
}
