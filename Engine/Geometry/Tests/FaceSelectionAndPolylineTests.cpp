// One-ring growth and border contraction of a face selection on a grid with an open border, and
// the closing of hand-drawn strokes into loops.

#include "DynamicMesh/DynamicMesh3.h"
#include "Polygon/PolylineClosing.h"
#include "Selections/MeshFaceSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace UE::Geometry;

/** N × N unit cells, two triangles each (cell (r, c): triangles 2 (N r + c) and + 1). */
FDynamicMesh3 MakeGrid(int32_t N)
{
    FDynamicMesh3 Mesh;
    for (int32_t Row = 0; Row <= N; ++Row)
        for (int32_t Column = 0; Column <= N; ++Column)
            Mesh.AppendVertex(FVector3d(Column, Row, 0));
    for (int32_t Row = 0; Row < N; ++Row)
        for (int32_t Column = 0; Column < N; ++Column)
        {
            const int32_t A = Row * (N + 1) + Column;
            Mesh.AppendTriangle(A, A + 1, A + N + 2);
            Mesh.AppendTriangle(A, A + N + 2, A + N + 1);
        }
    return Mesh;
}

std::vector<int32_t> CellBlock(int32_t N, int32_t First, int32_t End)
{
    std::vector<int32_t> Result;
    for (int32_t Row = First; Row < End; ++Row)
        for (int32_t Column = First; Column < End; ++Column)
        {
            Result.push_back(2 * (N * Row + Column));
            Result.push_back(2 * (N * Row + Column) + 1);
        }
    std::sort(Result.begin(), Result.end());
    return Result;
}
} // namespace

TEST(MeshFaceSelection, GrowAddsTheOneRingAndContractRemovesTheBorderRing)
{
    const FDynamicMesh3 Mesh = MakeGrid(8);
    FMeshFaceSelection Selection(&Mesh);
    Selection.Select(CellBlock(8, 3, 5));
    const std::vector<int32_t> Added = Selection.ExpandToOneRing();
    // The one-ring of the block's corners: every cell around it, except the two corner cells whose
    // only shared vertex is not on their diagonal (one triangle each of those).
    EXPECT_EQ(Selection.Num(), int32_t(CellBlock(8, 2, 6).size()) - 2);
    EXPECT_EQ(int32_t(Added.size()), Selection.Num() - 8);
    EXPECT_TRUE(std::is_sorted(Added.begin(), Added.end()));

    FMeshFaceSelection Block(&Mesh);
    Block.Select(CellBlock(8, 2, 6));
    const std::vector<int32_t> Removed = Block.ContractBorderByOneRing();
    EXPECT_EQ(Block.AsArray(), CellBlock(8, 3, 5));
    EXPECT_EQ(Removed.size(), CellBlock(8, 2, 6).size() - 8);

    FMeshFaceSelection Edge(&Mesh);
    Edge.Select(CellBlock(8, 0, 8));
    Edge.ContractBorderByOneRing();
    EXPECT_EQ(Edge.AsArray(), CellBlock(8, 1, 7)) << "open-border edges count as border";

    FMeshFaceSelection Skips(&Mesh);
    Skips.Select({-1, 5, 5, 100000});
    EXPECT_EQ(Skips.AsArray(), std::vector<int32_t>{5});
}

TEST(PolylineClosing, StrokesCloseAtMeetingEndsOrTheirFirstCrossing)
{
    struct FCase
    {
        const char* Name;
        std::vector<FVector2d> Stroke;
        bool bClosed;
        std::vector<FVector2d> Loop;
    } Cases[] = {
        {"ends meet", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.00001}}, true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"crossing cuts the tails", {{-5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}}, true, {{5, 0}, {10, 0}, {10, 10}, {5, 10}}},
        {"open stroke", {{0, 0}, {10, 0}, {10, 10}}, false, {{0, 0}, {10, 0}, {10, 10}}},
        {"two points", {{0, 0}, {0, 0}}, false, {{0, 0}, {0, 0}}},
    };
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<FVector2d> Points = Case.Stroke;
        EXPECT_EQ(ClosePolylineLoop(Points, 1e-4), Case.bClosed);
        ASSERT_EQ(Points.size(), Case.Loop.size());
        for (size_t Index = 0; Index < Points.size(); ++Index)
        {
            EXPECT_NEAR(Points[Index].X, Case.Loop[Index].X, 1e-9);
            EXPECT_NEAR(Points[Index].Y, Case.Loop[Index].Y, 1e-9);
        }
    }
}
