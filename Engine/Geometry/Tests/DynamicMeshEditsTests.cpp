#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <random>

using namespace UE::Geometry;
using MeshTestUtil::AddTestAttributes;
using MeshTestUtil::MakeGrid;

namespace
{
// UVs were set to the XY position; a correct edit keeps that true for every corner of every triangle.
void ExpectUVsFollowPositions(const FDynamicMesh3& Mesh)
{
    const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        ASSERT_TRUE(UV.IsSetTriangle(Tid));
        const FIndex3i T = Mesh.GetTriangle(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector3d P = Mesh.GetVertex(T[J]);
            const FVector2f Value = UV.GetElement(UV.GetTriangle(Tid)[J]);
            ASSERT_NEAR(Value.X, P.X, 1e-5) << "triangle " << Tid;
            ASSERT_NEAR(Value.Y, P.Y, 1e-5) << "triangle " << Tid;
        }
    }
}
} // namespace

TEST(DynamicMeshEdits, SplitInterpolatesAndSharesElementsAcrossNonSeams)
{
    FDynamicMesh3 Mesh = MakeGrid(2, 2, true);
    AddTestAttributes(Mesh);
    const int32_t Interior = Mesh.FindEdge(4, 1);
    ASSERT_GE(Interior, 0);
    ASSERT_FALSE(Mesh.IsBoundaryEdge(Interior));
    const int32_t UVBefore = Mesh.Attributes()->PrimaryUV()->ElementCount();
    FEdgeSplitInfo Info;
    ASSERT_EQ(Mesh.SplitEdge(Interior, Info, 0.25), EMeshResult::Ok);
    ASSERT_TRUE(Mesh.CheckValidity());
    EXPECT_EQ(Mesh.TriangleCount(), 10);
    EXPECT_TRUE(Mesh.GetVertex(Info.NewVertex).Equals(Lerp(Mesh.GetVertex(Info.OriginalVertices.A), Mesh.GetVertex(Info.OriginalVertices.B), 0.25)));
    // The UV layer has no seam here: one new element serves both sides. The normal layer is a seam
    // everywhere, so each side gets its own (shared by the two halves of the split triangle).
    EXPECT_EQ(Mesh.Attributes()->PrimaryUV()->ElementCount(), UVBefore + 1);
    EXPECT_EQ(Mesh.Attributes()->PrimaryNormals()->CountVertexElements(Info.NewVertex), 2);
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        EXPECT_EQ(Mesh.GetTriangleGroup(Info.NewTriangles[Side]), Mesh.GetTriangleGroup(Info.OriginalTriangles[Side]));
        EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(Info.NewTriangles[Side]),
                  Mesh.Attributes()->GetMaterialID()->GetValue(Info.OriginalTriangles[Side]));
    }
    ExpectUVsFollowPositions(Mesh);

    FEdgeSplitInfo Boundary;
    ASSERT_EQ(Mesh.SplitEdge(Mesh.FindEdge(0, 1), Boundary), EMeshResult::Ok);
    EXPECT_TRUE(Boundary.bIsBoundary);
    EXPECT_EQ(Boundary.NewTriangles.B, FDynamicMesh3::InvalidID);
    EXPECT_TRUE(Mesh.CheckValidity());
    ExpectUVsFollowPositions(Mesh);
}

TEST(DynamicMeshEdits, FlipAndCollapseRefuseWhatWouldBreakTheMesh)
{
    FDynamicMesh3 Mesh = MakeGrid(2, 2);
    AddTestAttributes(Mesh);
    FEdgeFlipInfo Flip;
    EXPECT_EQ(Mesh.FlipEdge(Mesh.FindEdge(0, 1), Flip), EMeshResult::Failed_IsBoundaryEdge);
    ASSERT_EQ(Mesh.FlipEdge(Mesh.FindEdge(4, 1), Flip), EMeshResult::Ok);
    EXPECT_GE(Mesh.FindEdge(Flip.OpposingVerts.A, Flip.OpposingVerts.B), 0);
    EXPECT_EQ(Mesh.FindEdge(4, 1), FDynamicMesh3::InvalidID);
    ASSERT_TRUE(Mesh.CheckValidity());
    ExpectUVsFollowPositions(Mesh);

    FEdgeCollapseInfo Collapse;
    // Both ends of this interior edge lie on the boundary: collapsing would pinch the mesh.
    const int32_t Pinch = Mesh.FindEdge(1, 3);
    if (Pinch >= 0 && !Mesh.IsBoundaryEdge(Pinch))
    {
        EXPECT_EQ(Mesh.CollapseEdge(1, 3, Collapse), EMeshResult::Failed_InvalidNeighbourhood);
    }
    EXPECT_EQ(Mesh.CollapseEdge(0, 8, Collapse), EMeshResult::Failed_NotAnEdge);
    // The centre vertex 4 merges into its boundary neighbour 3.
    ASSERT_GE(Mesh.FindEdge(4, 3), 0);
    const int32_t TrianglesBefore = Mesh.TriangleCount();
    ASSERT_EQ(Mesh.CollapseEdge(3, 4, Collapse), EMeshResult::Ok);
    EXPECT_FALSE(Mesh.IsVertex(4));
    EXPECT_EQ(Mesh.TriangleCount(), TrianglesBefore - 2);
    EXPECT_TRUE(Mesh.CheckValidity());

    // A single triangle cannot collapse.
    FDynamicMesh3 Single;
    for (int32_t I = 0; I < 3; ++I) Single.AppendVertex(FVector3d(I, I % 2, 0));
    Single.AppendTriangle(0, 1, 2);
    EXPECT_EQ(Single.CollapseEdge(0, 1, Collapse), EMeshResult::Failed_CollapseTriangle);
    // Nor can an edge of a tetrahedron.
    FDynamicMesh3 Tet;
    Tet.AppendVertex(FVector3d(0, 0, 0));
    Tet.AppendVertex(FVector3d(1, 0, 0));
    Tet.AppendVertex(FVector3d(0, 1, 0));
    Tet.AppendVertex(FVector3d(0, 0, 1));
    Tet.AppendTriangle(0, 1, 2);
    Tet.AppendTriangle(0, 3, 1);
    Tet.AppendTriangle(1, 3, 2);
    Tet.AppendTriangle(2, 3, 0);
    ASSERT_TRUE(Tet.IsClosed());
    EXPECT_EQ(Tet.CollapseEdge(0, 1, Collapse), EMeshResult::Failed_CollapseTetrahedron);
    EXPECT_TRUE(Tet.CheckValidity());
}

TEST(DynamicMeshEdits, RandomEditSequencesKeepEveryInvariant)
{
    FDynamicMesh3 Mesh = MakeGrid(10, 10, true);
    AddTestAttributes(Mesh);
    std::mt19937 Random(1234);
    int32_t Done[4] = {0, 0, 0, 0};
    for (int32_t Step = 0; Step < 1500; ++Step)
    {
        const int32_t Op = int32_t(Random() % 4);
        if (Op == 3)
        {
            const int32_t Tid = int32_t(Random() % uint32_t(Mesh.MaxTriangleID()));
            FPokeTriangleInfo Poke;
            if (Mesh.IsTriangle(Tid) && Mesh.PokeTriangle(Tid, FVector3d(0.2, 0.3, 0.5), Poke) == EMeshResult::Ok) ++Done[3];
        }
        else
        {
            const int32_t Eid = int32_t(Random() % uint32_t(Mesh.MaxEdgeID()));
            if (!Mesh.IsEdge(Eid)) continue;
            const FIndex2i V = Mesh.GetEdgeV(Eid);
            FEdgeSplitInfo Split;
            FEdgeFlipInfo Flip;
            FEdgeCollapseInfo Collapse;
            if (Op == 0 && Mesh.SplitEdge(Eid, Split, 0.4) == EMeshResult::Ok) ++Done[0];
            if (Op == 1 && Mesh.FlipEdge(Eid, Flip) == EMeshResult::Ok) ++Done[1];
            if (Op == 2 && Mesh.CollapseEdge(V.A, V.B, 0.0, Collapse) == EMeshResult::Ok) ++Done[2];
        }
        ASSERT_TRUE(Mesh.CheckValidity()) << "step " << Step << " op " << Op;
    }
    // Every kind of edit really ran.
    for (int32_t Count : Done) EXPECT_GT(Count, 50);
    // The grid stays flat, so UV = position must still hold wherever no collapse moved a vertex off
    // its UV: collapses here keep the kept vertex (t = 0) and reuse its element.
    ExpectUVsFollowPositions(Mesh);
    FCompactMaps Maps;
    Mesh.CompactInPlace(&Maps);
    EXPECT_TRUE(Mesh.CheckValidity());
    ExpectUVsFollowPositions(Mesh);
}

TEST(DynamicMeshEdits, MergeEdgesZipsTwoStripsTogether)
{
    // Two strips one above the other with a duplicated row of vertices along y = 1.
    FDynamicMesh3 Mesh = MakeGrid(3, 1);
    AddTestAttributes(Mesh);
    FDynamicMesh3 Upper = MakeGrid(3, 1);
    const int32_t Offset = Mesh.MaxVertexID();
    for (int32_t Vid = 0; Vid < Upper.MaxVertexID(); ++Vid) Mesh.AppendVertex(Upper.GetVertex(Vid) + FVector3d(0, 1, 0));
    FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    for (int32_t Tid : Upper.TriangleIndicesItr())
    {
        const FIndex3i T = Upper.GetTriangle(Tid);
        const int32_t NewTid = Mesh.AppendTriangle(T.A + Offset, T.B + Offset, T.C + Offset);
        FIndex3i Elements;
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector3d P = Mesh.GetVertex(T[J] + Offset);
            Elements[J] = UV.AppendElement(FVector2f(float(P.X), float(P.Y)));
        }
        UV.SetTriangle(NewTid, Elements);
    }
    ASSERT_EQ(Mesh.VertexCount(), 16);
    // Weld the upper strip's bottom row (vertices Offset + 0..3) onto the lower strip's top row (4..7).
    for (int32_t X = 0; X < 3; ++X)
    {
        const int32_t Keep = Mesh.FindEdge(4 + X, 5 + X);
        // The previous weld already moved this edge's first vertex onto 4 + X.
        const int32_t Remove = Mesh.FindEdge(X == 0 ? Offset : 4 + X, Offset + X + 1);
        FMergeEdgesInfo Info;
        ASSERT_EQ(Mesh.MergeEdges(Keep, Remove, Info), EMeshResult::Ok) << X << " " << Keep << " " << Remove;
        ASSERT_TRUE(Mesh.CheckValidity()) << X;
    }
    EXPECT_EQ(Mesh.VertexCount(), 12);
    EXPECT_EQ(Mesh.TriangleCount(), 12);
    int32_t BoundaryEdges = 0;
    for (int32_t Eid : Mesh.BoundaryEdgeIndicesItr())
    {
        (void)Eid;
        ++BoundaryEdges;
    }
    EXPECT_EQ(BoundaryEdges, 10);
    ExpectUVsFollowPositions(Mesh);
    // The welded row is a UV seam (separate elements on each side), not a hole.
    EXPECT_TRUE(UV.IsSeamEdge(Mesh.FindEdge(5, 6)));
}
