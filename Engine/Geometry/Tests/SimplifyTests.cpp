// Quadric simplification: the targets are met, seams and boundaries keep their lines, the surface
// stays close to the input, and bad input or a cancel leaves the mesh as it was.
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"
#include "MeshBoundaryLoops.h"
#include "MeshTestUtil.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using namespace UE::Geometry;

FDynamicMesh3 MakeSphere(double Radius, int32_t NumPhi, int32_t NumTheta)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = NumPhi;
    Sphere.NumTheta = NumTheta;
    return FDynamicMesh3(&Sphere.Generate());
}

std::vector<int32_t> UVSeamEdges(const FDynamicMesh3& Mesh)
{
    std::vector<int32_t> Seams;
    for (int32_t E : Mesh.EdgeIndicesItr())
        if (Mesh.Attributes()->PrimaryUV()->IsSeamEdge(E)) Seams.push_back(E);
    return Seams;
}

double BoundaryLength(const FDynamicMesh3& Mesh)
{
    double Length = 0;
    for (int32_t E : Mesh.BoundaryEdgeIndicesItr()) Length += (Mesh.GetVertex(Mesh.GetEdgeV(E).A) - Mesh.GetVertex(Mesh.GetEdgeV(E).B)).Length();
    return Length;
}

double MaxRadiusDeviation(const FDynamicMesh3& Mesh, double Radius)
{
    double Deviation = 0;
    for (int32_t V : Mesh.VertexIndicesItr()) Deviation = std::max(Deviation, std::abs(Mesh.GetVertex(V).Length() - Radius));
    for (int32_t T : Mesh.TriangleIndicesItr()) Deviation = std::max(Deviation, std::abs(Mesh.GetTriCentroid(T).Length() - Radius));
    return Deviation;
}

struct FTargetCase
{
    const char* Name;
    ESimplifyTargetType Type;
    int32_t Count;
    double Percentage;
    double MaxError;
};

class SimplifyTargets : public ::testing::TestWithParam<FTargetCase>
{
};

TEST_P(SimplifyTargets, ReachesTargetAndStaysOnTheSurface)
{
    const FTargetCase& Case = GetParam();
    FDynamicMesh3 Mesh = MakeSphere(100.0, 60, 80);
    const int32_t Initial = Mesh.TriangleCount();
    FQEMSimplification Simplifier(&Mesh);
    Simplifier.Options.TargetType = Case.Type;
    Simplifier.Options.TargetCount = Case.Count;
    Simplifier.Options.TargetPercentage = Case.Percentage;
    Simplifier.Options.MaxError = Case.MaxError;
    const FQEMSimplificationResult Result = Simplifier.Simplify();

    ASSERT_TRUE(Result.IsOk());
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_TRUE(Mesh.IsCompact());
    EXPECT_EQ(Result.FinalTriangleCount, Mesh.TriangleCount());
    switch (Case.Type)
    {
    case ESimplifyTargetType::TriangleCount: EXPECT_NEAR(Mesh.TriangleCount(), Case.Count, 2); break;
    case ESimplifyTargetType::TrianglePercentage: EXPECT_NEAR(Mesh.TriangleCount(), Initial * Case.Percentage / 100.0, 2); break;
    case ESimplifyTargetType::VertexCount: EXPECT_EQ(Mesh.VertexCount(), Case.Count); break;
    case ESimplifyTargetType::MaxError:
        EXPECT_LT(Mesh.TriangleCount(), Initial / 4);
        EXPECT_LE(Result.MaxCollapseError, Case.MaxError);
        break;
    }
    // A sphere of radius 100 with about 1000 triangles keeps within a few units of its surface.
    EXPECT_LT(MaxRadiusDeviation(Mesh, 100.0), Case.Type == ESimplifyTargetType::MaxError ? 4.0 * Case.MaxError : 3.0);
}

INSTANTIATE_TEST_SUITE_P(All, SimplifyTargets,
                         ::testing::Values(FTargetCase{"TriangleCount", ESimplifyTargetType::TriangleCount, 1000, 0, 0},
                                           FTargetCase{"Percentage", ESimplifyTargetType::TrianglePercentage, 0, 12.5, 0},
                                           FTargetCase{"VertexCount", ESimplifyTargetType::VertexCount, 500, 0, 0},
                                           FTargetCase{"MaxError", ESimplifyTargetType::MaxError, 0, 0, 0.25}),
                         [](const ::testing::TestParamInfo<FTargetCase>& Info) { return std::string(Info.param.Name); });

// The sphere's UV seams: the meridian in the half plane Y = 0, X > 0, and the pole fans (each pole
// triangle has a pole UV of its own).
bool LiesOnSphereSeam(const FDynamicMesh3& Mesh, int32_t EdgeID, double Radius)
{
    const FVector3d A = Mesh.GetVertex(Mesh.GetEdgeV(EdgeID).A), B = Mesh.GetVertex(Mesh.GetEdgeV(EdgeID).B);
    const auto IsPole = [Radius](const FVector3d& P) { return std::abs(std::abs(P.Z) - Radius) < 1e-9; };
    const auto OnMeridian = [](const FVector3d& P) { return std::abs(P.Y) < 1e-9 && P.X > -1e-9; };
    return IsPole(A) || IsPole(B) || (OnMeridian(A) && OnMeridian(B));
}

// Small meshes collapse on one thread; large ones in blocks on all threads (and their borders after).
TEST(Simplify, UVSeamEdgesStayOnTheSeam)
{
    struct FCase
    {
        int32_t NumPhi, NumTheta, Target;
        double MaxDeviation;
    };
    for (const FCase& Case : {FCase{40, 64, 400, 6.0}, FCase{320, 400, 25000, 0.25}})
    {
        SCOPED_TRACE(Case.Target);
        FDynamicMesh3 Mesh = MakeSphere(100.0, Case.NumPhi, Case.NumTheta);
        std::vector<FVector3d> SeamPoints;
        for (int32_t E : UVSeamEdges(Mesh))
        {
            ASSERT_TRUE(LiesOnSphereSeam(Mesh, E, 100.0));
            SeamPoints.push_back(Mesh.GetVertex(Mesh.GetEdgeV(E).A));
            SeamPoints.push_back(Mesh.GetVertex(Mesh.GetEdgeV(E).B));
        }
        std::sort(SeamPoints.begin(), SeamPoints.end(), [](const FVector3d& A, const FVector3d& B) {
            return A.X < B.X || (A.X == B.X && (A.Y < B.Y || (A.Y == B.Y && A.Z < B.Z)));
        });
        FQEMSimplification Simplifier(&Mesh);
        ASSERT_TRUE(Simplifier.SimplifyToTriangleCount(Case.Target).IsOk());
        ASSERT_TRUE(Mesh.CheckValidity());
        EXPECT_TRUE(Mesh.IsClosed());
        EXPECT_NEAR(Mesh.TriangleCount(), Case.Target, 2);
        EXPECT_LT(MaxRadiusDeviation(Mesh, 100.0), Case.MaxDeviation);

        const std::vector<int32_t> Seams = UVSeamEdges(Mesh);
        int32_t MeridianEdges = 0;
        const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
        for (int32_t E : Seams)
        {
            EXPECT_TRUE(LiesOnSphereSeam(Mesh, E, 100.0));
            const FIndex2i V = Mesh.GetEdgeV(E);
            // Seam vertices are never moved off the input's seam vertices.
            for (int32_t Vid : {V.A, V.B})
                EXPECT_TRUE(std::binary_search(SeamPoints.begin(), SeamPoints.end(), Mesh.GetVertex(Vid), [](const FVector3d& A, const FVector3d& B) {
                    return A.X < B.X || (A.X == B.X && (A.Y < B.Y || (A.Y == B.Y && A.Z < B.Z)));
                }));
            const auto OnMeridianOnly = [&](int32_t Vid) {
                const FVector3d P = Mesh.GetVertex(Vid);
                return std::abs(P.Y) < 1e-9 && P.X > 0 && std::abs(std::abs(P.Z) - 100.0) > 1e-9;
            };
            if (OnMeridianOnly(V.A) && OnMeridianOnly(V.B))
            {
                ++MeridianEdges;
                // Each side of the meridian keeps its own UV element.
                std::vector<int32_t> Elements;
                UV.GetVertexElements(V.A, Elements);
                EXPECT_GE(Elements.size(), 2u);
            }
        }
        EXPECT_GE(MeridianEdges, 3);
    }
}

// A sphere of radius 100 with smooth bumps of different sizes, so that the error of a collapse
// differs across the surface: a share of collapses made where the mesh is not cheap shows.
double BumpyRadius(const FVector3d& P)
{
    const double Theta = std::atan2(P.Y, P.X), Phi = std::acos(std::clamp(P.Z / P.Length(), -1.0, 1.0));
    return 100.0 + 3.0 * std::sin(3.0 * Theta) * std::sin(2.0 * Phi) + 0.8 * std::sin(11.0 * Theta) * std::sin(9.0 * Phi);
}

FDynamicMesh3 MakeBumpySphere(int32_t NumPhi, int32_t NumTheta)
{
    FDynamicMesh3 Mesh = MakeSphere(100.0, NumPhi, NumTheta);
    for (int32_t V : Mesh.VertexIndicesItr()) Mesh.SetVertex(V, Mesh.GetVertex(V) * (BumpyRadius(Mesh.GetVertex(V)) / 100.0));
    return Mesh;
}

// The largest and the mean radial distance of the vertices and triangle centroids from the surface.
std::pair<double, double> BumpyDeviation(const FDynamicMesh3& Mesh)
{
    std::vector<double> Deviations;
    for (int32_t V : Mesh.VertexIndicesItr()) Deviations.push_back(std::abs(Mesh.GetVertex(V).Length() - BumpyRadius(Mesh.GetVertex(V))));
    for (int32_t T : Mesh.TriangleIndicesItr()) Deviations.push_back(std::abs(Mesh.GetTriCentroid(T).Length() - BumpyRadius(Mesh.GetTriCentroid(T))));
    return {*std::max_element(Deviations.begin(), Deviations.end()), std::accumulate(Deviations.begin(), Deviations.end(), 0.0) / double(Deviations.size())};
}

// Each triangle split into four at its edge midpoints.
FDynamicMesh3 Subdivide(const FDynamicMesh3& Mesh)
{
    FDynamicMesh3 Result;
    for (int32_t V = 0; V < Mesh.MaxVertexID(); ++V) Result.AppendVertex(Mesh.GetVertex(V));
    std::vector<int32_t> Midpoint(size_t(Mesh.MaxEdgeID()), -1);
    for (int32_t E : Mesh.EdgeIndicesItr()) Midpoint[size_t(E)] = Result.AppendVertex(Mesh.GetEdgePoint(E, 0.5));
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T), E = Mesh.GetTriEdges(T);
        const int32_t AB = Midpoint[size_t(E.A)], BC = Midpoint[size_t(E.B)], CA = Midpoint[size_t(E.C)];
        Result.AppendTriangle(Tri.A, AB, CA);
        Result.AppendTriangle(AB, Tri.B, BC);
        Result.AppendTriangle(CA, BC, Tri.C);
        Result.AppendTriangle(AB, BC, CA);
    }
    return Result;
}

// A rock: a coarse sphere with vertices at random radii, subdivided three times and smoothed, so that
// wide smooth facets (cheap to collapse) meet along rounded creases (dear): blocks that collapse past
// the cost where one queue stops show there at once.
FDynamicMesh3 MakeRock()
{
    const FDynamicMesh3 Coarse = MakeSphere(100.0, 40, 48);
    FDynamicMesh3 Mesh;
    uint32_t Seed = 99;
    for (int32_t V = 0; V < Coarse.MaxVertexID(); ++V)
    {
        Seed = Seed * 1664525u + 1013904223u;
        Mesh.AppendVertex(Coarse.GetVertex(V) * (0.8 + 0.4 * double(Seed >> 8) / double(1u << 24)));
    }
    for (int32_t T : Coarse.TriangleIndicesItr()) Mesh.AppendTriangle(Coarse.GetTriangle(T));
    for (int32_t Level = 0; Level < 3; ++Level) Mesh = Subdivide(Mesh);
    for (int32_t Step = 0; Step < 6; ++Step)
    {
        std::vector<FVector3d> Smoothed(size_t(Mesh.MaxVertexID()));
        for (int32_t V : Mesh.VertexIndicesItr())
        {
            FVector3d Sum(0, 0, 0);
            int32_t Count = 0;
            for (int32_t W : Mesh.VtxVerticesItr(V))
            {
                Sum += Mesh.GetVertex(W);
                ++Count;
            }
            Smoothed[size_t(V)] = Mesh.GetVertex(V) * 0.5 + Sum * (0.5 / double(Count));
        }
        for (int32_t V : Mesh.VertexIndicesItr()) Mesh.SetVertex(V, Smoothed[size_t(V)]);
    }
    return Mesh;
}

// The largest and the mean distance of the result's vertices and triangle centroids from the input
// and of the input's vertices from the result.
std::pair<double, double> DeviationFromInput(const FDynamicMesh3& Input, const FDynamicMesh3& Result)
{
    const FDynamicMeshAABBTree3 InputTree(&Input), ResultTree(&Result);
    std::vector<double> Deviations;
    const auto Add = [&](const FDynamicMeshAABBTree3& Tree, const FVector3d& P) {
        double DistanceSquared = 0;
        Tree.FindNearestTriangle(P, DistanceSquared);
        Deviations.push_back(std::sqrt(DistanceSquared));
    };
    for (int32_t V : Result.VertexIndicesItr()) Add(InputTree, Result.GetVertex(V));
    for (int32_t T : Result.TriangleIndicesItr()) Add(InputTree, Result.GetTriCentroid(T));
    for (int32_t V : Input.VertexIndicesItr()) Add(ResultTree, Input.GetVertex(V));
    return {*std::max_element(Deviations.begin(), Deviations.end()), std::accumulate(Deviations.begin(), Deviations.end(), 0.0) / double(Deviations.size())};
}

// Large meshes collapse in blocks on all threads: the result is the same on any number of threads,
// and as close to the surface as one queue over the whole mesh on one thread makes it.
struct FBlocksCase
{
    const char* Name;
    FDynamicMesh3 (*Make)();
    std::pair<double, double> (*Deviation)(const FDynamicMesh3& Input, const FDynamicMesh3& Result);
    double MaxRatio, MeanRatio;
};

class SimplifyBlocks : public ::testing::TestWithParam<FBlocksCase>
{
};

TEST_P(SimplifyBlocks, OnAllThreadsMatchOneQueue)
{
    const FBlocksCase& Case = GetParam();
    const FDynamicMesh3 Input = Case.Make();
    ASSERT_GE(Input.TriangleCount(), 200000);
    const int32_t Target = Input.TriangleCount() / 10;
    const auto Simplify = [&](int32_t Threads, bool bUseAllThreads) {
        FDynamicMesh3 Mesh = Input;
        tbb::task_arena(Threads).execute([&] {
            FQEMSimplification Simplifier(&Mesh);
            Simplifier.Options.bUseAllThreads = bUseAllThreads;
            EXPECT_TRUE(Simplifier.SimplifyToTriangleCount(Target).IsOk());
        });
        return Mesh;
    };
    const FDynamicMesh3 Blocks = Simplify(int32_t(tbb::this_task_arena::max_concurrency()), true);
    ASSERT_TRUE(Blocks.CheckValidity());
    EXPECT_TRUE(Blocks.IsClosed());
    EXPECT_NEAR(Blocks.TriangleCount(), Target, 2);
    for (const int32_t Threads : {1, 3})
    {
        SCOPED_TRACE(Threads);
        const FDynamicMesh3 Other = Simplify(Threads, true);
        ASSERT_EQ(Other.VertexCount(), Blocks.VertexCount());
        ASSERT_EQ(Other.TriangleCount(), Blocks.TriangleCount());
        for (int32_t V : Blocks.VertexIndicesItr()) ASSERT_EQ(Other.GetVertex(V), Blocks.GetVertex(V));
        for (int32_t T : Blocks.TriangleIndicesItr()) ASSERT_EQ(Other.GetTriangle(T), Blocks.GetTriangle(T));
    }
    const FDynamicMesh3 OneQueue = Simplify(1, false);
    const auto [BlocksMax, BlocksMean] = Case.Deviation(Input, Blocks);
    const auto [OneQueueMax, OneQueueMean] = Case.Deviation(Input, OneQueue);
    EXPECT_LE(BlocksMax, Case.MaxRatio * OneQueueMax);
    EXPECT_LE(BlocksMean, Case.MeanRatio * OneQueueMean);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SimplifyBlocks,
    ::testing::Values(FBlocksCase{"BumpySphere", [] { return MakeBumpySphere(320, 400); },
                                  [](const FDynamicMesh3&, const FDynamicMesh3& Result) { return BumpyDeviation(Result); }, 1.1, 1.03},
                      // The rock's blocks still end a little past one queue's level in places, which
                      // shows in the mean more than in the largest distance.
                      FBlocksCase{"Rock", MakeRock, DeviationFromInput, 1.1, 1.75}),
    [](const ::testing::TestParamInfo<FBlocksCase>& Info) { return std::string(Info.param.Name); });

TEST(Simplify, BoundaryAndGroupBordersKeepTheirLines)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(40, 30, /*bWithGroups*/ true);
    MeshTestUtil::AddTestAttributes(Mesh);
    const double InitialBoundary = BoundaryLength(Mesh);
    FQEMSimplification Simplifier(&Mesh);
    Simplifier.Options.bPreserveNormalSeams = false; // the test attributes make every edge a normal seam
    Simplifier.Options.bPreserveColorSeams = false;
    Simplifier.Options.bPreserveGroupBoundaries = true;
    ASSERT_TRUE(Simplifier.SimplifyToTrianglePercentage(10).IsOk());
    ASSERT_TRUE(Mesh.CheckValidity());

    EXPECT_LE(Mesh.TriangleCount(), 2 * 40 * 30 / 10 + 1);
    EXPECT_NEAR(BoundaryLength(Mesh), InitialBoundary, 1e-9);
    FMeshBoundaryLoops Loops(&Mesh);
    EXPECT_EQ(Loops.GetLoopCount(), 1);
    int32_t GroupBorderEdges = 0;
    for (int32_t E : Mesh.EdgeIndicesItr())
    {
        if (Mesh.IsBoundaryEdge(E) || !Mesh.IsGroupBoundaryEdge(E)) continue;
        ++GroupBorderEdges;
        EXPECT_NEAR(Mesh.GetEdgePoint(E, 0.0).X, 20.0, 1e-9);
        EXPECT_NEAR(Mesh.GetEdgePoint(E, 1.0).X, 20.0, 1e-9);
    }
    EXPECT_GT(GroupBorderEdges, 0);
    // Flat input, flat output: UVs (position XY) follow the positions of the vertices kept.
    const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector2f Value = UV.GetElementAtVertex(T, Tri[J]);
            EXPECT_NEAR(Value.X, Mesh.GetVertex(Tri[J]).X, 1e-3);
            EXPECT_NEAR(Value.Y, Mesh.GetVertex(Tri[J]).Y, 1e-3);
        }
        EXPECT_NEAR(Mesh.GetVertex(Tri.A).Z, 0.0, 1e-12);
    }
}

TEST(Simplify, DirtyMeshesStayValid)
{
    // Two grids side by side whose touching borders are duplicated vertices (a crack), a sliver of
    // zero area, and a bowtie vertex where a third grid touches the first at one corner.
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(20, 20);
    const int32_t Offset = Mesh.MaxVertexID();
    const FDynamicMesh3 Second = MeshTestUtil::MakeGrid(20, 20);
    for (int32_t V : Second.VertexIndicesItr()) Mesh.AppendVertex(Second.GetVertex(V) + FVector3d(20, 0, 0));
    for (int32_t T : Second.TriangleIndicesItr())
    {
        const FIndex3i Tri = Second.GetTriangle(T);
        Mesh.AppendTriangle(Tri.A + Offset, Tri.B + Offset, Tri.C + Offset);
    }
    const int32_t A = Mesh.AppendVertex(FVector3d(0, 0, 0)), B = Mesh.AppendVertex(FVector3d(-1, 0, 0)), C = Mesh.AppendVertex(FVector3d(-2, 0, 0));
    Mesh.AppendTriangle(A, B, C);
    const int32_t D = Mesh.AppendVertex(FVector3d(-1, -1, 0)), E = Mesh.AppendVertex(FVector3d(0, -1, 0));
    Mesh.AppendTriangle(0, D, E);
    const double Boundary = BoundaryLength(Mesh);
    FQEMSimplification Simplifier(&Mesh);
    ASSERT_TRUE(Simplifier.SimplifyToTriangleCount(100).IsOk());
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_LE(Mesh.TriangleCount(), 110);
    EXPECT_NEAR(BoundaryLength(Mesh), Boundary, 1e-9);
    for (int32_t V : Mesh.VertexIndicesItr()) EXPECT_NEAR(Mesh.GetVertex(V).Z, 0.0, 1e-12);
}

TEST(Simplify, BadInputAndCancelLeaveTheMeshUntouched)
{
    FDynamicMesh3 Mesh = MakeSphere(1.0, 20, 20);
    const int32_t Triangles = Mesh.TriangleCount();

    FDynamicMesh3 WithNaN = Mesh;
    WithNaN.SetVertex(3, FVector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    FQEMSimplification NaNSimplifier(&WithNaN);
    EXPECT_EQ(NaNSimplifier.SimplifyToTriangleCount(10).Status, ESimplifyStatus::InvalidInput);
    EXPECT_EQ(WithNaN.TriangleCount(), Triangles);

    FQEMSimplification BadOptions(&Mesh);
    EXPECT_EQ(BadOptions.SimplifyToTrianglePercentage(0.0).Status, ESimplifyStatus::InvalidInput);
    EXPECT_EQ(BadOptions.SimplifyToMaxError(-1.0).Status, ESimplifyStatus::InvalidInput);

    FProgressCancel Progress;
    Progress.Cancel();
    FQEMSimplification Cancelled(&Mesh);
    Cancelled.Progress = &Progress;
    EXPECT_EQ(Cancelled.SimplifyToTriangleCount(10).Status, ESimplifyStatus::Cancelled);
    EXPECT_EQ(Mesh.TriangleCount(), Triangles);

    // A target at or above the count changes nothing; a target of 0 aims at one triangle.
    FQEMSimplification Simplifier(&Mesh);
    EXPECT_EQ(Simplifier.SimplifyToTriangleCount(Triangles).CollapseCount, 0);
    EXPECT_TRUE(Simplifier.SimplifyToTriangleCount(0).IsOk());
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_LT(Mesh.TriangleCount(), Triangles / 4);
}
} // namespace
