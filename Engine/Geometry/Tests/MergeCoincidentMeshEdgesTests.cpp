#include "Operations/MergeCoincidentMeshEdges.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace UE::Geometry;

TEST(ClusterCoincidentPoints, PointsWithinTheToleranceJoinWhereverTheCellBordersFall)
{
    const double Tol = 1e-3;
    std::vector<FVector3d> Points;
    // Many pairs, each closer than Tol on every axis in mixed directions, so that some straddle cell
    // borders on two or three axes at once whatever the cell size.
    constexpr int32_t Pairs = 20000;
    for (int32_t I = 0; I < Pairs; ++I)
    {
        const FVector3d P(std::fmod(I * 0.6180339887, 7.0), std::fmod(I * 0.4142135623, 5.0), std::fmod(I * 0.7320508075, 3.0));
        Points.push_back(P);
        Points.push_back(P + FVector3d(0.9 * Tol, -0.9 * Tol, 0.5 * Tol));
    }
    Points.push_back(FVector3d(100, 100, 100));
    Points.push_back(FVector3d(100 + 1.5 * Tol, 100, 100)); // too far
    Points.push_back(FVector3d(std::nan(""), 0, 0));
    Points.push_back(FVector3d(std::nan(""), 0, 0));
    std::vector<int32_t> Rep;
    ClusterCoincidentPoints(Points, Tol, Rep);
    for (int32_t I = 0; I < Pairs; ++I)
    {
        EXPECT_EQ(Rep[size_t(2 * I + 1)], Rep[size_t(2 * I)]) << I;
        EXPECT_LE(Rep[size_t(2 * I)], 2 * I);
        if (HasFailure()) break;
    }
    EXPECT_NE(Rep[2 * Pairs], Rep[2 * Pairs + 1]);
    EXPECT_EQ(Rep[2 * Pairs], 2 * Pairs);
    EXPECT_EQ(Rep[2 * Pairs + 2], 2 * Pairs + 2);
    EXPECT_EQ(Rep[2 * Pairs + 3], 2 * Pairs + 3) << "non-finite points never join";
}

TEST(ClusterCoincidentPoints, ExactCopiesAndNearPointsMatchAnExhaustiveSearch)
{
    // Few distinct positions, many copies, chains of near points through copies, signed zeros and
    // non-finite copies: the clusters must be those of comparing every pair.
    const double Tol = 1e-6;
    std::vector<FVector3d> Points;
    uint32_t State = 12345;
    const auto Next = [&State] { return (State = State * 1664525u + 1013904223u) >> 8; };
    for (int32_t I = 0; I < 3000; ++I)
    {
        const uint32_t R = Next();
        if (R % 11 == 0) Points.push_back(FVector3d(-0.0, 0.0, R % 2 ? -0.0 : 0.0));
        else if (R % 13 == 0) Points.push_back(FVector3d(std::nan(""), 1, 1));
        else if (R % 3 == 0 && !Points.empty()) Points.push_back(Points[Next() % Points.size()]);
        else Points.push_back(FVector3d(double(R % 7), double(R % 5) + double(Next() % 3) * 0.6 * Tol, 1.0));
    }
    std::vector<int32_t> Expected(Points.size());
    for (size_t I = 0; I < Points.size(); ++I) Expected[I] = int32_t(I);
    const auto Root = [&Expected](int32_t I) {
        while (Expected[size_t(I)] != I) I = Expected[size_t(I)];
        return I;
    };
    for (size_t I = 0; I < Points.size(); ++I)
    {
        for (size_t J = I + 1; J < Points.size(); ++J)
        {
            const FVector3d D = Points[I] - Points[J];
            if (!(std::abs(D.X) <= Tol && std::abs(D.Y) <= Tol && std::abs(D.Z) <= Tol)) continue;
            const int32_t A = Root(int32_t(I)), B = Root(int32_t(J));
            Expected[size_t(std::max(A, B))] = std::min(A, B);
        }
    }
    for (size_t I = 0; I < Points.size(); ++I) Expected[I] = Root(int32_t(I));
    std::vector<int32_t> Rep;
    ClusterCoincidentPoints(Points, Tol, Rep);
    EXPECT_EQ(Rep, Expected);
}

TEST(ClusterCoincidentPoints, FloatPointsClusterAsTheirScaledDoubles)
{
    // Copies, near points, signed zeros, non-finite values and values that overflow once scaled, under
    // scales that keep them, merge them all, or lose some to infinity.
    std::vector<FVector3f> Points;
    uint32_t State = 777;
    const auto Next = [&State] { return (State = State * 1664525u + 1013904223u) >> 8; };
    for (int32_t I = 0; I < 60000; ++I)
    {
        const uint32_t R = Next();
        if (R % 17 == 0) Points.push_back(FVector3f(-0.0f, 0.0f, R % 2 ? -0.0f : 0.0f));
        else if (R % 19 == 0) Points.push_back(FVector3f(std::nanf(""), 1, 1));
        else if (R % 23 == 0) Points.push_back(FVector3f(3e38f, float(R % 3), 0));
        else if (R % 3 == 0 && !Points.empty()) Points.push_back(Points[Next() % Points.size()]);
        else Points.push_back(FVector3f(float(R % 97), float(R % 89) + float(Next() % 3) * 4e-7f, 0.5f));
    }
    for (const double Scale : {1.0, 2.54, 1e300, 0.0})
    {
        SCOPED_TRACE(Scale);
        std::vector<FVector3d> Scaled;
        for (const FVector3f& P : Points) Scaled.push_back(FVector3d(P.X, P.Y, P.Z) * Scale);
        std::vector<int32_t> Expected, Rep;
        ClusterCoincidentPoints(Scaled, 1e-6, Expected);
        ClusterCoincidentPoints(std::span<const FVector3f>(Points), Scale, 1e-6, Rep);
        EXPECT_EQ(Rep, Expected);
    }
}

TEST(ClusterCoincidentPoints, NonFinitePointsStayAloneHoweverManyShareTheirBits)
{
    // Tens of thousands of NaN and infinite corners (a hostile soup) among finite copies at the origin.
    std::vector<FVector3d> Points;
    for (int32_t I = 0; I < 90000; ++I)
    {
        if (I % 3 == 0) Points.push_back(FVector3d(std::nan(""), 0, 0));
        else if (I % 3 == 1) Points.push_back(FVector3d(0, INFINITY, 0));
        else Points.push_back(FVector3d(0, 0, I % 2 ? 0.0 : 5e-7));
    }
    std::vector<int32_t> Rep;
    ClusterCoincidentPoints(Points, 1e-6, Rep);
    ASSERT_EQ(Rep.size(), Points.size());
    for (size_t I = 0; I < Points.size(); ++I)
    {
        // Every finite point lies within the tolerance of the first one (index 2).
        ASSERT_EQ(Rep[I], I % 3 == 2 ? 2 : int32_t(I)) << I;
    }
}

TEST(FMergeCoincidentMeshEdges, WeldsOppositeBoundaryEdgesAndJoinsEqualAttributes)
{
    // Two squares side by side with their shared edge duplicated; UVs agree along it.
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    const double X[2][4] = {{0, 1, 1, 0}, {1, 2, 2, 1}};
    for (int32_t S = 0; S < 2; ++S)
    {
        int32_t V[4], E[4];
        for (int32_t K = 0; K < 4; ++K)
        {
            const double Y = K < 2 ? 0.0 : 1.0;
            V[K] = Mesh.AppendVertex(FVector3d(X[S][K], Y, 0));
            E[K] = UVs.AppendElement(FVector2f(float(X[S][K]), float(Y)));
        }
        UVs.SetTriangle(Mesh.AppendTriangle(V[0], V[1], V[2]), FIndex3i(E[0], E[1], E[2]));
        UVs.SetTriangle(Mesh.AppendTriangle(V[0], V[2], V[3]), FIndex3i(E[0], E[2], E[3]));
    }
    FMergeCoincidentMeshEdges Merge(&Mesh);
    Merge.bWeldAttrsOnMergedEdges = true;
    ASSERT_TRUE(Merge.Apply());
    EXPECT_EQ(Merge.MergedEdgesCount, 1);
    EXPECT_EQ(Mesh.VertexCount(), 6);
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_FALSE(UVs.HasInteriorSeamEdges()) << "equal UVs on both sides become one element";
}
