// Polygroups from face normals, re-triangulation of flat groups, and UV island packing.

#include "MeshTestUtil.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "Operations/PolygroupRemesh.h"
#include "Parameterization/DynamicMeshUVPacker.h"
#include "Polygroups/PolygroupsGenerator.h"

#include <gtest/gtest.h>

#include <set>

using namespace UE::Geometry;

namespace
{
// Summed triangle by triangle, so overlapping triangles count twice and a missing one shows up as
// a loss.
double TotalArea(const FDynamicMesh3& Mesh)
{
    double Area = 0;
    for (int32_t T : Mesh.TriangleIndicesItr()) Area += Mesh.GetTriArea(T);
    return Area;
}

// Counts edges with a triangle on one side only, around the outside and around holes alike.
int32_t BoundaryEdgeCount(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t E : Mesh.BoundaryEdgeIndicesItr())
    {
        (void)E;
        ++Count;
    }
    return Count;
}

// A Cols x Rows grid whose quad (X, Y) gets group QuadGroup(X, Y); quads for which it answers -1 are left out.
template <typename FuncType> FDynamicMesh3 MakeGroupedGrid(int32_t Cols, int32_t Rows, FuncType&& QuadGroup)
{
    FDynamicMesh3 Grid = MeshTestUtil::MakeGrid(Cols, Rows, true);
    // Runs over IDs rather than an iterator because triangles are removed on the way. The grid is
    // fresh, so its IDs have no gaps yet.
    for (int32_t T = 0; T < Grid.MaxTriangleID(); ++T)
    {
        // Relies on the grid storing two consecutive triangles per quad, row by row. With Cols =
        // 6, triangle 17 belongs to quad 8, which is X = 2, Y = 1.
        const int32_t Quad = T / 2;
        const int32_t Group = QuadGroup(Quad % Cols, Quad / Cols);
        if (Group < 0) Grid.RemoveTriangle(T, true, false);
        else Grid.SetTriangleGroup(T, Group);
    }
    return Grid;
}

TEST(PolygroupRemesh, FlatGroupsBecomeTheFewestTrianglesTheirOutlineAllows)
{
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Mesh;
        // Expected triangle count, or -1 where it is only required to drop.
        int32_t Triangles;
        // How many groups the remesh must report as left alone.
        int32_t Unchanged;
    };
    std::vector<FCase> Cases;
    Cases.push_back({"one square group", MakeGroupedGrid(4, 4, [](int32_t, int32_t) { return 1; }), 2, 0});
    // Each half is a 3 x 4 rectangle of two triangles. The ends of the border at x = 3 are corners
    // of both halves, so the halves still meet there.
    Cases.push_back({"two halves keep their shared corners", MakeGroupedGrid(6, 4, [](int32_t X, int32_t) { return X < 3 ? 1 : 2; }), 4, 0});
    // A square with a square hole: 8 corners and one bridge give 8 triangles.
    Cases.push_back({"a group with a hole", MakeGroupedGrid(6, 6, [](int32_t X, int32_t Y) { return X >= 2 && X < 4 && Y >= 2 && Y < 4 ? -1 : 1; }), 8, 0});
    // Twelve corners in three loops, two bridges: 14 triangles.
    Cases.push_back({"a group with two holes", MakeGroupedGrid(7, 3, [](int32_t X, int32_t Y) { return Y == 1 && (X == 1 || X == 5) ? -1 : 1; }), 14, 0});
    // Six corners make 6 - 2 = 4 triangles. Losing the inner corner would change the area as well
    // as the count.
    Cases.push_back({"an L keeps its inner corner", MakeGroupedGrid(4, 4, [](int32_t X, int32_t Y) { return X >= 2 && Y >= 2 ? -1 : 1; }), 4, 0});
    // Group 1 touches itself at one vertex, so it cannot be one polygon: it keeps its triangles and the
    // neighbours keep every vertex it uses. Group 3, one quad, has nothing to gain and stays too.
    Cases.push_back({"a group that touches itself stays",
                     MakeGroupedGrid(3, 3, [](int32_t X, int32_t Y) { return (X == 0 && Y == 0) || (X == 1 && Y == 1) ? 1 : (X == 1 && Y == 0 ? 3 : 2); }),
                     -1, 2});
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Area, boundary and triangle count have to be taken first, since Compute rewrites the
        // mesh in place.
        const double Area = TotalArea(Case.Mesh);
        const int32_t Boundary = BoundaryEdgeCount(Case.Mesh);
        const int32_t Before = Case.Mesh.TriangleCount();
        FPolygroupRemesh Remesh(&Case.Mesh, 2.0);
        EXPECT_TRUE(Remesh.Compute());
        ASSERT_TRUE(Case.Mesh.CheckValidity());
        if (Case.Triangles >= 0) EXPECT_EQ(Case.Mesh.TriangleCount(), Case.Triangles);
        else EXPECT_LT(Case.Mesh.TriangleCount(), Before);
        EXPECT_EQ(Remesh.UnchangedGroupCount, Case.Unchanged);
        EXPECT_NEAR(TotalArea(Case.Mesh), Area, 1e-9);
        // A crack would turn one shared edge into two open ones and raise the count. Merging edges
        // along a straight side may lower it, as from 16 to 4 for the single square, so only an
        // upper bound holds.
        EXPECT_LE(BoundaryEdgeCount(Case.Mesh), Boundary) << "no crack opened between groups";
        for (int32_t T : Case.Mesh.TriangleIndicesItr()) EXPECT_GT(Case.Mesh.GetTriNormal(T).Z, 0.999) << "winding kept";
        // Vertices inside a group must go with their triangles: the single square starts with 25
        // and needs just its 4 corners.
        for (int32_t V : Case.Mesh.VertexIndicesItr()) EXPECT_TRUE(Case.Mesh.IsReferencedVertex(V));
    }
}

TEST(PolygroupsGenerator, FaceNormalsSplitABoxIntoItsSides)
{
    FMinimalBoxMeshGenerator Generator;
    Generator.Box = FOrientedBox3d(FVector3d::Zero(), FVector3d(1, 2, 3));
    FDynamicMesh3 Box(&Generator.Generate());
    // The sides meet at right angles, so 0.001 keeps all six apart while 3.0 joins them into one.
    // The second round starts from a box that already carries the first round's groups, which must
    // not influence it.
    for (const double Tolerance : {0.001, 3.0})
    {
        FPolygroupsGenerator Groups(&Box);
        EXPECT_TRUE(Groups.FindPolygroupsFromFaceNormals(Tolerance));
        Groups.CopyPolygroupsToMesh(Box);
        std::set<int32_t> Ids;
        for (int32_t T : Box.TriangleIndicesItr()) Ids.insert(Box.GetTriangleGroup(T));
        EXPECT_EQ(Ids, Tolerance < 1 ? (std::set<int32_t>{1, 2, 3, 4, 5, 6}) : (std::set<int32_t>{1}));
        // MaxGroupID is one past the highest ID: 7 after the first round, and back down to 2 after
        // the second.
        EXPECT_EQ(Box.MaxGroupID(), int32_t(Groups.FoundPolygroups.size()) + 1);
    }
}

TEST(DynamicMeshUVPacker, IslandsLandApartInsideTheUnitSquareWithTheirShapes)
{
    // Two separate quads with UVs far outside the unit square, one twice as wide as the other.
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    for (const double Width : {10.0, 20.0})
    {
        // Mesh vertices and UV elements are numbered separately, so each quad keeps both sets of
        // IDs.
        int32_t V[4], E[4];
        const FVector2d Corners[4] = {{0, 0}, {Width, 0}, {Width, 10}, {0, 10}};
        for (int32_t I = 0; I < 4; ++I)
        {
            V[I] = Mesh.AppendVertex(FVector3d(Corners[I].X + 100 * Width, Corners[I].Y, 0));
            // Both quads start at UV (500, -300) and so overlap before packing. They count as two
            // islands because they share no elements.
            E[I] = UVs.AppendElement(FVector2f(float(Corners[I].X + 500), float(Corners[I].Y - 300)));
        }
        // The UV triangle must list its corners in the same order as the mesh triangle, or the UVs
        // would land on the wrong vertices.
        UVs.SetTriangle(Mesh.AppendTriangle(V[0], V[2], V[1]), FIndex3i(E[0], E[2], E[1]));
        UVs.SetTriangle(Mesh.AppendTriangle(V[0], V[3], V[2]), FIndex3i(E[0], E[3], E[2]));
    }
    FDynamicMeshUVPacker Packer(&UVs);
    Packer.TextureResolution = 64;
    Packer.GutterSize = 2;
    ASSERT_TRUE(Packer.StandardPack());

    // Starting values lie outside the unit square on the far side, so the first UV inside it
    // replaces them.
    FVector2f Min[2] = {{2, 2}, {2, 2}}, Max[2] = {{-1, -1}, {-1, -1}};
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = UVs.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector2f UV = UVs.GetElement(Tri[J]);
            // Triangles 0 and 1 form the first quad, 2 and 3 the second.
            FVector2f& Lo = Min[T / 2];
            FVector2f& Hi = Max[T / 2];
            Lo = FVector2f(std::min(Lo.X, UV.X), std::min(Lo.Y, UV.Y));
            Hi = FVector2f(std::max(Hi.X, UV.X), std::max(Hi.Y, UV.Y));
        }
    }
    // Two texels of a 64-texel texture, 0.03125 in UV units.
    const float Gutter = 2.0f / 64.0f;
    for (int32_t I = 0; I < 2; ++I)
    {
        EXPECT_GE(Min[I].X, Gutter - 1e-6f);
        EXPECT_GE(Min[I].Y, Gutter - 1e-6f);
        EXPECT_LE(Max[I].X, 1.0f);
        EXPECT_LE(Max[I].Y, 1.0f);
    }
    // Compares extents along U, so it also needs the wide island to lie along U and not be turned
    // on its side.
    EXPECT_NEAR((Max[1].X - Min[1].X) / (Max[0].X - Min[0].X), 2.0f, 1e-4f) << "one scale for every island";
    EXPECT_NEAR((Max[0].X - Min[0].X), (Max[0].Y - Min[0].Y), 1e-5f) << "shapes are kept";
    // Two boxes are apart as soon as one axis has a full gutter between them, so one true term of
    // the four is enough. The 1e-6 absorbs float rounding.
    const bool bApart = Max[0].X + Gutter <= Min[1].X + 1e-6f || Max[1].X + Gutter <= Min[0].X + 1e-6f || Max[0].Y + Gutter <= Min[1].Y + 1e-6f ||
                        Max[1].Y + Gutter <= Min[0].Y + 1e-6f;
    EXPECT_TRUE(bApart);
}
}
