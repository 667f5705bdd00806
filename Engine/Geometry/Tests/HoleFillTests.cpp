// Hole filling: each fill type closes the loops it was given and only those, the surrounding
// surface and its attributes stay as they were, and the smooth fill continues a sphere and a wavy
// sheet over their cuts, at the density of the surface around them.
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"
#include "MeshBoundaryLoops.h"
#include "MeshTestUtil.h"
#include "Operations/HoleFill/MeshHoleFill.h"
#include "Operations/MeshPlaneCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace UE::Geometry;

constexpr double Radius = 10.0;

// A UV sphere cut open at the top (z > 0.6 R) and at the bottom (z < -0.6 R): two round holes.
FDynamicMesh3 MakeSphereWithTwoHoles()
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 40;
    Sphere.NumTheta = 48;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    Mesh.EnableTriangleGroups(0);
    FMeshPlaneCut Top(&Mesh, FVector3d(0, 0, 0.6 * Radius), FVector3d(0, 0, 1));
    Top.Cut();
    FMeshPlaneCut Bottom(&Mesh, FVector3d(0, 0, -0.6 * Radius), FVector3d(0, 0, -1));
    Bottom.Cut();
    return Mesh;
}

// The boundary loop around the top hole.
FEdgeLoop TopLoop(const FDynamicMesh3& Mesh)
{
    FMeshBoundaryLoops Loops(&Mesh);
    for (const FEdgeLoop& Loop : Loops.Loops)
        if (Loop.GetVertex(0).Z > 0) return Loop;
    return FEdgeLoop();
}

struct FFillCase
{
    const char* Name;
    EHoleFillType Type;
};

class HoleFillTypes : public ::testing::TestWithParam<FFillCase>
{
};

TEST_P(HoleFillTypes, ClosesTheChosenLoopAndLeavesTheRest)
{
    FDynamicMesh3 Mesh = MakeSphereWithTwoHoles();
    const FDynamicMesh3 Before = Mesh;
    FMeshBoundaryLoops LoopsBefore(&Mesh);
    ASSERT_EQ(LoopsBefore.GetLoopCount(), 2);

    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = GetParam().Type;
    const FMeshHoleFillResult Result = Filler.Fill({TopLoop(Mesh)});

    ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
    ASSERT_EQ(Result.Loops.size(), 1u);
    EXPECT_TRUE(Result.Loops[0].bFilled);
    EXPECT_EQ(Result.FilledCount, 1);
    EXPECT_EQ(Result.FailedCount, 0);
    EXPECT_TRUE(Mesh.CheckValidity());

    // Only the bottom hole is left, exactly as it was.
    FMeshBoundaryLoops LoopsAfter(&Mesh);
    ASSERT_EQ(LoopsAfter.GetLoopCount(), 1);
    EXPECT_LT(LoopsAfter[0].GetVertex(0).Z, 0.0);
    const FEdgeLoop& Bottom = LoopsBefore[0].GetVertex(0).Z < 0 ? LoopsBefore[0] : LoopsBefore[1];
    EXPECT_EQ(LoopsAfter[0].GetVertexCount(), Bottom.GetVertexCount());

    // The surface around the hole keeps its triangles, positions and UVs; the fill is a new group.
    const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    const FDynamicMeshUVOverlay& UVBefore = *Before.Attributes()->PrimaryUV();
    for (int32_t T : Before.TriangleIndicesItr())
    {
        ASSERT_TRUE(Mesh.IsTriangle(T));
        ASSERT_EQ(Mesh.GetTriangle(T), Before.GetTriangle(T));
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t V = Before.GetTriangle(T)[J];
            EXPECT_EQ(Mesh.GetVertex(V), Before.GetVertex(V));
            EXPECT_EQ(UV.GetElementAtVertex(T, V), UVBefore.GetElementAtVertex(T, V));
        }
    }
    EXPECT_EQ(Mesh.TriangleCount(), Before.TriangleCount() + int32_t(Result.NewTriangles.size()));
    for (int32_t T : Result.NewTriangles)
    {
        EXPECT_EQ(Mesh.GetTriangleGroup(T), Result.Loops[0].GroupID);
        EXPECT_TRUE(UV.IsSetTriangle(T));
        EXPECT_TRUE(Mesh.Attributes()->PrimaryNormals()->IsSetTriangle(T));
        // Fill triangles face outwards, as the sphere does, and so do their shading normals.
        EXPECT_GT(Mesh.GetTriNormal(T) | Mesh.GetTriCentroid(T), 0.0);
        const FIndex3i Elements = Mesh.Attributes()->PrimaryNormals()->GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            FVector3f Normal;
            Mesh.Attributes()->PrimaryNormals()->GetElement(Elements[J], Normal);
            EXPECT_GT(FVector3d(Normal) | Mesh.GetTriNormal(T), 0.0);
        }
    }
    EXPECT_GE(Result.Loops[0].GroupID, Before.MaxGroupID());
}

// Two squares cut from a grid that touch at one corner: their border is one loop through that corner twice.
TEST_P(HoleFillTypes, ClosesALoopThatPassesTwiceThroughOneVertex)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(4, 4);
    const FVector3d Up = Mesh.GetTriNormal(0);
    const auto V = [](int32_t X, int32_t Y) { return Y * 5 + X; };
    for (const FIndex3i& T : {FIndex3i(V(1, 1), V(1, 2), V(2, 1)), FIndex3i(V(2, 1), V(1, 2), V(2, 2)), FIndex3i(V(2, 2), V(2, 3), V(3, 2)),
                              FIndex3i(V(3, 2), V(2, 3), V(3, 3))})
        ASSERT_EQ(Mesh.RemoveTriangle(Mesh.FindTriangle(T.A, T.B, T.C), false), EMeshResult::Ok);
    // Each square's corners from the shared one, in the direction the mesh winds its border.
    const auto Lobe = [&](std::vector<int32_t> Corners) {
        if (Mesh.GetOrientedBoundaryEdgeV(Mesh.FindEdge(Corners[0], Corners[1])) != FIndex2i(Corners[0], Corners[1]))
            std::reverse(Corners.begin() + 1, Corners.end());
        return Corners;
    };
    std::vector<int32_t> Loop = Lobe({V(2, 2), V(1, 2), V(1, 1), V(2, 1)});
    const std::vector<int32_t> Second = Lobe({V(2, 2), V(3, 2), V(3, 3), V(2, 3)});
    Loop.insert(Loop.end(), Second.begin(), Second.end());
    FEdgeLoop Requested;
    ASSERT_TRUE(Requested.InitializeFromVertices(&Mesh, Loop));

    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = GetParam().Type;
    const FMeshHoleFillResult Result = Filler.Fill({Requested});
    ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
    EXPECT_TRUE(Result.Loops[0].bFilled);
    EXPECT_TRUE(Mesh.CheckValidity());
    // Only the grid's outer border is left open, and the fill faces the way the grid does.
    EXPECT_EQ(FMeshBoundaryLoops(&Mesh).GetLoopCount(), 1);
    EXPECT_EQ(Mesh.TriangleCount(), 32 - 4 + int32_t(Result.NewTriangles.size()));
    for (int32_t T : Result.NewTriangles) EXPECT_GT(Mesh.GetTriNormal(T) | Up, 0.99);
}

INSTANTIATE_TEST_SUITE_P(All, HoleFillTypes,
                         ::testing::Values(FFillCase{"TriangleFan", EHoleFillType::TriangleFan}, FFillCase{"EarClipping", EHoleFillType::PolygonEarClipping},
                                           FFillCase{"Planar", EHoleFillType::Planar}, FFillCase{"Minimal", EHoleFillType::Minimal},
                                           FFillCase{"Smooth", EHoleFillType::Smooth}),
                         [](const ::testing::TestParamInfo<FFillCase>& Info) { return std::string(Info.param.Name); });

TEST(HoleFill, SmoothFillFairsACapOntoTheSphere)
{
    FDynamicMesh3 Mesh = MakeSphereWithTwoHoles();
    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = EHoleFillType::Smooth;
    Filler.Options.Smooth.InteriorSmoothness = 1.0f;
    const FMeshHoleFillResult Result = Filler.Fill({TopLoop(Mesh)});
    ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
    const std::vector<int32_t>& NewVertices = Result.Loops[0].NewVertices;
    ASSERT_GT(NewVertices.size(), 20u);

    // The cut plane lies 0.6 R up: a flat fill would sit up to 0.4 R inside the sphere.
    double MaxDeviation = 0, MeanDeviation = 0, Top = 0;
    for (int32_t V : NewVertices)
    {
        const double Deviation = std::abs(Mesh.GetVertex(V).Length() - Radius);
        MaxDeviation = std::max(MaxDeviation, Deviation);
        MeanDeviation += Deviation / double(NewVertices.size());
        Top = std::max(Top, Mesh.GetVertex(V).Z);
    }
    EXPECT_LT(MaxDeviation, 0.08 * Radius);
    EXPECT_LT(MeanDeviation, 0.03 * Radius);
    EXPECT_GT(Top, 0.9 * Radius);
    FMeshBoundaryLoops Loops(&Mesh);
    EXPECT_EQ(Loops.GetLoopCount(), 1);
    EXPECT_TRUE(Mesh.CheckValidity());
}

double SheetHeight(double X, double Y) { return 2.0 * std::sin(0.15 * X) * std::cos(0.12 * Y); }

// A 40 x 40 grid of unit quads waved by SheetHeight, with the quads within 9 of its middle cut out.
FDynamicMesh3 MakeWavySheetWithHole()
{
    constexpr int32_t Cells = 40;
    FDynamicMesh3 Mesh;
    for (int32_t Y = 0; Y <= Cells; ++Y)
        for (int32_t X = 0; X <= Cells; ++X) Mesh.AppendVertex(FVector3d(X, Y, SheetHeight(X, Y)));
    for (int32_t Y = 0; Y < Cells; ++Y)
        for (int32_t X = 0; X < Cells; ++X)
        {
            if (std::hypot(X + 0.5 - Cells / 2, Y + 0.5 - Cells / 2) < 9.0) continue;
            const int32_t V = Y * (Cells + 1) + X;
            Mesh.AppendTriangle(V, V + Cells + 1, V + 1);
            Mesh.AppendTriangle(V + 1, V + Cells + 1, V + Cells + 2);
        }
    return Mesh;
}

FEdgeLoop InnerLoop(const FDynamicMesh3& Mesh)
{
    FMeshBoundaryLoops Loops(&Mesh);
    for (const FEdgeLoop& Loop : Loops.Loops)
        if (Loop.GetVertexCount() < 100) return Loop;
    return FEdgeLoop();
}

double MeanEdgeLength(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles)
{
    double Sum = 0;
    for (const int32_t T : Triangles)
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(T, A, B, C);
        Sum += (A - B).Length() + (B - C).Length() + (C - A).Length();
    }
    return Sum / (3.0 * double(Triangles.size()));
}

// At the settings a user gets, the fill follows the sheet the hole was cut from (a flat or merely
// slope-continuous fill strays by a good part of the wave's height) with triangles the size of the
// sheet's own.
TEST(HoleFill, SmoothFillContinuesAWavySheetAtItsDensity)
{
    FDynamicMesh3 Mesh = MakeWavySheetWithHole();
    std::vector<int32_t> SheetTriangles;
    for (const int32_t T : Mesh.TriangleIndicesItr()) SheetTriangles.push_back(T);
    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = EHoleFillType::Smooth;
    const FMeshHoleFillResult Result = Filler.Fill({InnerLoop(Mesh)});
    ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
    ASSERT_GT(Result.Loops[0].NewVertices.size(), 100u);
    double MaxStray = 0;
    for (const int32_t V : Result.Loops[0].NewVertices)
    {
        const FVector3d P = Mesh.GetVertex(V);
        MaxStray = std::max(MaxStray, std::abs(P.Z - SheetHeight(P.X, P.Y)));
    }
    EXPECT_LT(MaxStray, 0.05);
    EXPECT_NEAR(MeanEdgeLength(Mesh, Result.NewTriangles), MeanEdgeLength(Mesh, SheetTriangles), 0.15 * MeanEdgeLength(Mesh, SheetTriangles));
    EXPECT_TRUE(Mesh.CheckValidity());
}

double Area(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles)
{
    double Sum = 0;
    for (const int32_t T : Triangles) Sum += Mesh.GetTriArea(T);
    return Sum;
}

// Larger interior smoothness draws the patch tauter (less area over the same border), leaving its
// triangles and the rings next to the border as they were.
TEST(HoleFill, InteriorSmoothnessFlattensTheFill)
{
    double Previous = std::numeric_limits<double>::max();
    FDynamicMesh3 Unsmoothed;
    for (const float Smoothness : {0.0f, 1.0f, 100.0f})
    {
        SCOPED_TRACE(Smoothness);
        FDynamicMesh3 Mesh = MakeWavySheetWithHole();
        const FEdgeLoop Loop = InnerLoop(Mesh);
        FMeshHoleFill Filler(&Mesh);
        Filler.Options.FillType = EHoleFillType::Smooth;
        Filler.Options.Smooth.InteriorSmoothness = Smoothness;
        const FMeshHoleFillResult Result = Filler.Fill({Loop});
        ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
        if (Smoothness == 0.0f) Unsmoothed = Mesh;
        ASSERT_EQ(Mesh.MaxTriangleID(), Unsmoothed.MaxTriangleID());
        const double FillArea = Area(Mesh, Result.NewTriangles);
        EXPECT_LT(FillArea, Previous);
        Previous = FillArea;
        // The fill's vertices next to its border are where the fairing put them.
        for (const int32_t V : Loop.Vertices)
            for (const int32_t W : Mesh.VtxVerticesItr(V))
                if (!Mesh.IsBoundaryVertex(W)) EXPECT_EQ(Mesh.GetVertex(W), Unsmoothed.GetVertex(W));
    }
}

// Holes in a sphere off its grid's axis: cut by a plane (which leaves needle triangles along the
// cut) and made by deleting whole triangles. At the settings a user gets, the cap stays on the
// sphere either way (a flat one would sink 0.4 R below it).
TEST(HoleFill, SmoothFillCapsObliqueHolesInASphere)
{
    for (const bool bPlaneCut : {true, false})
        for (FVector3d Axis : {FVector3d(0.3, 0.2, 0.93), FVector3d(1, 0, 0), FVector3d(0, 1, 1)})
        {
            Axis.Normalize();
            SCOPED_TRACE(testing::Message() << (bPlaneCut ? "plane cut " : "deleted ") << Axis.X << " " << Axis.Y << " " << Axis.Z);
            FSphereGenerator Generator;
            Generator.Radius = Radius;
            Generator.NumPhi = 40;
            Generator.NumTheta = 48;
            FDynamicMesh3 Mesh(&Generator.Generate());
            if (bPlaneCut)
            {
                FMeshPlaneCut Cut(&Mesh, Axis * (0.6 * Radius), Axis);
                ASSERT_TRUE(Cut.Cut());
            }
            else
            {
                std::vector<int32_t> Cap;
                for (const int32_t T : Mesh.TriangleIndicesItr())
                    if ((Mesh.GetTriCentroid(T) | Axis) > 0.6 * Radius) Cap.push_back(T);
                for (const int32_t T : Cap) Mesh.RemoveTriangle(T, true);
            }
            FMeshHoleFill Filler(&Mesh);
            Filler.Options.FillType = EHoleFillType::Smooth;
            const FMeshHoleFillResult Result = Filler.FillAll();
            ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
            ASSERT_EQ(Result.Loops.size(), 1u);
            double MaxDeviation = 0;
            for (const int32_t V : Result.Loops[0].NewVertices) MaxDeviation = std::max(MaxDeviation, std::abs(Mesh.GetVertex(V).Length() - Radius));
            EXPECT_LT(MaxDeviation, 0.1 * Radius);
            EXPECT_TRUE(Mesh.CheckValidity());
        }
}

TEST(HoleFill, SmoothFillMayReshapeTheRingsAroundTheHole)
{
    FDynamicMesh3 Mesh = MakeSphereWithTwoHoles();
    const FDynamicMesh3 Before = Mesh;
    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = EHoleFillType::Smooth;
    Filler.Options.Smooth.bConstrainToHoleInterior = false;
    Filler.Options.Smooth.bProjectDuringRemesh = true;
    const FMeshHoleFillResult Result = Filler.Fill({TopLoop(Mesh)});
    ASSERT_EQ(Result.Status, EHoleFillStatus::Ok);
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_EQ(FMeshBoundaryLoops(&Mesh).GetLoopCount(), 1);
    // Rings next to the hole may move (projected back onto the sphere); the far side does not.
    for (int32_t V : Before.VertexIndicesItr())
    {
        ASSERT_TRUE(Mesh.IsVertex(V));
        if (Before.GetVertex(V).Z < 0) EXPECT_EQ(Mesh.GetVertex(V), Before.GetVertex(V));
        else EXPECT_NEAR(Mesh.GetVertex(V).Length(), Radius, 0.05 * Radius);
    }
}

TEST(HoleFill, ReportsLoopsItCannotFillAndRefusesBadOptions)
{
    FDynamicMesh3 Mesh = MakeSphereWithTwoHoles();
    FEdgeLoop NotABoundary;
    // Three vertices of one interior triangle: their edges are not boundary edges.
    const FIndex3i Tri = Mesh.GetTriangle(*Mesh.TriangleIndicesItr().begin());
    NotABoundary.Vertices = {Tri.A, Tri.B, Tri.C};
    FMeshHoleFill Filler(&Mesh);
    const FMeshHoleFillResult Result = Filler.Fill({NotABoundary, TopLoop(Mesh)});
    EXPECT_EQ(Result.Status, EHoleFillStatus::SomeLoopsFailed);
    EXPECT_FALSE(Result.Loops[0].bFilled);
    EXPECT_TRUE(Result.Loops[1].bFilled);
    EXPECT_EQ(Result.FailedCount, 1);
    EXPECT_EQ(FMeshBoundaryLoops(&Mesh).GetLoopCount(), 1);

    // A loop through a point that is not finite cannot be filled; the other loops still are.
    FDynamicMesh3 WithNaN = MakeSphereWithTwoHoles();
    FMeshBoundaryLoops NaNLoops(&WithNaN);
    WithNaN.SetVertex(NaNLoops[0].Vertices[0], FVector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    FMeshHoleFill NaNFiller(&WithNaN);
    NaNFiller.Options.FillType = EHoleFillType::Smooth;
    const FMeshHoleFillResult NaNResult = NaNFiller.FillAll();
    EXPECT_EQ(NaNResult.Status, EHoleFillStatus::SomeLoopsFailed);
    EXPECT_FALSE(NaNResult.Loops[0].bFilled);
    EXPECT_TRUE(NaNResult.Loops[1].bFilled);
    EXPECT_TRUE(WithNaN.CheckValidity());

    const int32_t Triangles = Mesh.TriangleCount();
    FMeshHoleFill Bad(&Mesh);
    Bad.Options.Smooth.FillDensityScalar = 0.0;
    EXPECT_EQ(Bad.FillAll().Status, EHoleFillStatus::InvalidInput);
    FProgressCancel Progress;
    Progress.Cancel();
    FMeshHoleFill Cancelled(&Mesh);
    Cancelled.Progress = &Progress;
    EXPECT_EQ(Cancelled.FillAll().Status, EHoleFillStatus::Cancelled);
    EXPECT_EQ(Mesh.TriangleCount(), Triangles);
}

TEST(HoleFill, QuickFillAndIsolatedTriangleCleanUp)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(4, 4);
    // A one-triangle hole inside the grid, and a triangle on its own beside it.
    const int32_t Inner = Mesh.FindTriangle(6, 11, 7);
    ASSERT_GE(Inner, 0);
    Mesh.RemoveTriangle(Inner, false);
    const int32_t A = Mesh.AppendVertex(FVector3d(10, 0, 0)), B = Mesh.AppendVertex(FVector3d(11, 0, 0)), C = Mesh.AppendVertex(FVector3d(10, 1, 0));
    Mesh.AppendTriangle(A, C, B);
    FMeshHoleFill Filler(&Mesh);
    Filler.Options.bQuickFillSmallHoles = true;
    Filler.Options.bRemoveIsolatedTriangles = true;
    const FMeshHoleFillResult Result = Filler.Fill({});
    EXPECT_EQ(Result.Status, EHoleFillStatus::Ok);
    // The lone triangle's own border cannot take a back face (it would repeat the triangle), so it
    // stays isolated and is cleaned up; the inner hole gets its triangle.
    EXPECT_EQ(Result.QuickFilledHoles, 1);
    EXPECT_EQ(Result.RemovedIsolatedTriangles, 1);
    EXPECT_EQ(Mesh.TriangleCount(), 32);
    EXPECT_EQ(FMeshBoundaryLoops(&Mesh).GetLoopCount(), 1);
    EXPECT_TRUE(Mesh.CheckValidity());
}
} // namespace
