#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace UE::Geometry;

namespace
{
struct FTriangleList
{
    std::string Name;
    int32_t NumVertices;
    std::vector<FIndex3i> Triangles;
    std::vector<int32_t> Groups;
};

std::vector<FIndex3i> GridTriangles(int32_t Cols, int32_t Rows)
{
    std::vector<FIndex3i> Tris;
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            Tris.emplace_back(A, A + 1, A + Cols + 2);
            Tris.emplace_back(A, A + Cols + 2, A + Cols + 1);
        }
    return Tris;
}

std::vector<FTriangleList> TriangleLists()
{
    std::vector<FTriangleList> Lists;
    Lists.push_back({"grid", 5 * 4, GridTriangles(4, 3), {}});
    // Five triangles on edge 0-1: the first two are kept; repeats in both windings; bad corners.
    Lists.push_back({"fan and repeats", 8,
                     {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {2, 0, 1}, {1, 0, 5}, {5, 6, 7}, {7, 6, 5}, {5, 7, 6},
                      {3, 3, 4}, {0, 1, 99}, {-1, 2, 3}, {4, 1, 0}, {2, 3, 4}, {4, 3, 2}},
                     {}});
    // A repeat refused early frees nothing: the later third triangle on a full edge is still refused.
    Lists.push_back({"repeat then full edge", 6, {{0, 1, 2}, {0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 2, 5}}, {}});
    Lists.push_back({"groups", 5 * 4, GridTriangles(4, 3), {}});
    for (size_t T = 0; T < Lists.back().Triangles.size(); ++T) Lists.back().Groups.push_back(int32_t(T % 5) * 3);
    // A dense random soup: many shared, crowded and repeated edges.
    std::mt19937 Random(7);
    std::uniform_int_distribution<int32_t> Vertex(0, 11);
    FTriangleList Soup{"random soup", 12, {}, {}};
    for (int32_t I = 0; I < 400; ++I) Soup.Triangles.emplace_back(Vertex(Random), Vertex(Random), Vertex(Random));
    Lists.push_back(Soup);
    // Long enough that ids are numbered in several parallel chunks, with refusals spread over them.
    FTriangleList Long{"long grid with refusals", 161 * 81 + 1, GridTriangles(160, 80), {}};
    for (size_t T = 0; T < Long.Triangles.size(); T += 997)
    {
        Long.Triangles.push_back(Long.Triangles[T]);
        Long.Triangles.push_back(FIndex3i(Long.Triangles[T].B, Long.Triangles[T].C, 161 * 81)); // a third on an edge
    }
    for (size_t T = 0; T < Long.Triangles.size(); T += 1499)
    {
        Long.Triangles.insert(Long.Triangles.begin() + std::ptrdiff_t(T), FIndex3i(Long.Triangles[T].A, Long.Triangles[T].A, 1));
    }
    Lists.push_back(Long);
    return Lists;
}

FDynamicMesh3 MeshWithVertices(int32_t NumVertices, bool bGroups, bool bAttributes)
{
    FDynamicMesh3 Mesh(false, false, false, bGroups);
    for (int32_t V = 0; V < NumVertices; ++V) Mesh.AppendVertex(FVector3d(V, V * V % 7, V % 3));
    if (bAttributes) Mesh.EnableAttributes();
    return Mesh;
}

void ExpectSameMesh(const FDynamicMesh3& Expected, const FDynamicMesh3& Actual)
{
    ASSERT_EQ(Expected.MaxTriangleID(), Actual.MaxTriangleID());
    ASSERT_EQ(Expected.MaxEdgeID(), Actual.MaxEdgeID());
    EXPECT_EQ(Expected.MaxGroupID(), Actual.MaxGroupID());
    for (int32_t Tid = 0; Tid < Expected.MaxTriangleID(); ++Tid)
    {
        EXPECT_EQ(Expected.GetTriangle(Tid), Actual.GetTriangle(Tid)) << Tid;
        EXPECT_EQ(Expected.GetTriEdges(Tid), Actual.GetTriEdges(Tid)) << Tid;
        EXPECT_EQ(Expected.GetTriangleGroup(Tid), Actual.GetTriangleGroup(Tid)) << Tid;
    }
    for (int32_t Eid = 0; Eid < Expected.MaxEdgeID(); ++Eid)
    {
        EXPECT_EQ(Expected.GetEdgeV(Eid), Actual.GetEdgeV(Eid)) << Eid;
        EXPECT_EQ(Expected.GetEdgeT(Eid), Actual.GetEdgeT(Eid)) << Eid;
    }
    for (int32_t Vid : Expected.VertexIndicesItr())
    {
        // Neighbourhood walks (normals, flood fills) follow this order.
        std::vector<int32_t> ExpectedEdges, ActualEdges;
        for (int32_t E : Expected.VtxEdgesItr(Vid)) ExpectedEdges.push_back(E);
        for (int32_t E : Actual.VtxEdgesItr(Vid)) ActualEdges.push_back(E);
        EXPECT_EQ(ExpectedEdges, ActualEdges) << Vid;
        EXPECT_EQ(Expected.GetVerticesRefCounts().GetRefCount(Vid), Actual.GetVerticesRefCounts().GetRefCount(Vid)) << Vid;
    }
    EXPECT_TRUE(Actual.CheckValidity());
}
} // namespace

TEST(DynamicMeshBulkAppend, MatchesAppendTriangleOneByOne)
{
    for (const FTriangleList& List : TriangleLists())
    {
        for (const bool bAttributes : {false, true})
        {
            SCOPED_TRACE(List.Name + (bAttributes ? " with attributes" : ""));
            const bool bGroups = !List.Groups.empty();
            FDynamicMesh3 Expected = MeshWithVertices(List.NumVertices, bGroups, bAttributes);
            std::vector<int32_t> ExpectedResults;
            for (size_t T = 0; T < List.Triangles.size(); ++T) ExpectedResults.push_back(Expected.AppendTriangle(List.Triangles[T], bGroups ? List.Groups[T] : 0));

            FDynamicMesh3 Actual = MeshWithVertices(List.NumVertices, bGroups, bAttributes);
            std::vector<int32_t> Results;
            Actual.AppendTriangles(List.Triangles, List.Groups, Results);
            EXPECT_EQ(ExpectedResults, Results);
            ExpectSameMesh(Expected, Actual);
            {
                // Edits after a bulk build (the vertices' edge lists shrinking) go as after one-by-one appends.
                FDynamicMesh3 ExpectedEdited = Expected, ActualEdited = Actual;
                for (int32_t Tid = 0; Tid < Expected.MaxTriangleID(); Tid += 3)
                {
                    EXPECT_EQ(ExpectedEdited.RemoveTriangle(Tid, false), ActualEdited.RemoveTriangle(Tid, false)) << Tid;
                }
                ExpectSameMesh(ExpectedEdited, ActualEdited);
            }
            if (bAttributes)
            {
                // The overlays know every new triangle: each can take elements of its own.
                FDynamicMeshUVOverlay& UVs = *Actual.Attributes()->PrimaryUV();
                for (int32_t Tid : Actual.TriangleIndicesItr())
                {
                    EXPECT_FALSE(UVs.IsSetTriangle(Tid));
                    const int32_t A = UVs.AppendElement(FVector2f(0, 0)), B = UVs.AppendElement(FVector2f(1, 0)), C = UVs.AppendElement(FVector2f(0, 1));
                    UVs.SetTriangle(Tid, FIndex3i(A, B, C));
                }
                EXPECT_TRUE(Actual.CheckValidity());
            }
        }
    }
}

TEST(DynamicMeshBulkAppend, AppendsOneByOneToAMeshThatHasTriangles)
{
    FDynamicMesh3 Expected = MeshWithVertices(8, false, false);
    FDynamicMesh3 Actual = MeshWithVertices(8, false, false);
    for (FDynamicMesh3* Mesh : {&Expected, &Actual}) Mesh->AppendTriangle(0, 1, 2);
    const std::vector<FIndex3i> More = {{1, 0, 3}, {0, 1, 4}, {2, 1, 0}, {4, 5, 6}};
    std::vector<int32_t> ExpectedResults, Results;
    for (const FIndex3i& T : More) ExpectedResults.push_back(Expected.AppendTriangle(T));
    Actual.AppendTriangles(More, {}, Results);
    EXPECT_EQ(ExpectedResults, Results);
    ExpectSameMesh(Expected, Actual);
}
