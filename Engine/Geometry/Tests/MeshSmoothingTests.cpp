// Smoothing and fairing of vertex sets: noise on a flat patch goes away while the held vertices stay,
// fairing a flat patch's inside reproduces the plane, fairing a large patch reproduces the harmonic
// surface its border lies on (exactly, without iterating), rounds of reweighting equal repeated
// fairing, and bad input changes nothing.
#include "MeshTestUtil.h"
#include "Operations/Smoothing/MeshSmoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace UE::Geometry;

// A 20 x 20 grid whose inner vertices are pushed up and down at random; returns the inner vertices.
std::vector<int32_t> MakeNoisyGrid(FDynamicMesh3& Mesh)
{
    Mesh = MeshTestUtil::MakeGrid(20, 20);
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Noise(-0.3, 0.3);
    std::vector<int32_t> Inner;
    for (int32_t V : Mesh.VertexIndicesItr())
    {
        if (Mesh.IsBoundaryVertex(V)) continue;
        Inner.push_back(V);
        Mesh.SetVertex(V, Mesh.GetVertex(V) + FVector3d(0, 0, Noise(Random)));
    }
    return Inner;
}

double MaxHeight(const FDynamicMesh3& Mesh)
{
    double Max = 0;
    for (int32_t V : Mesh.VertexIndicesItr()) Max = std::max(Max, std::abs(Mesh.GetVertex(V).Z));
    return Max;
}

struct FSmoothCase
{
    const char* Name;
    int32_t Method; // 0 explicit, 1 membrane, 2 thin plate, 3 implicit, 4 curvature-continuous
    ELaplacianWeightType Weights;
    double MaxHeightAfter;
};

class SmoothingMethods : public ::testing::TestWithParam<FSmoothCase>
{
};

TEST_P(SmoothingMethods, FlattenANoisyPatchAndHoldTheRest)
{
    const FSmoothCase& Case = GetParam();
    FDynamicMesh3 Mesh;
    const std::vector<int32_t> Inner = MakeNoisyGrid(Mesh);
    const FDynamicMesh3 Before = Mesh;
    FMeshSmoothingResult Result;
    if (Case.Method == 0)
    {
        FMeshSmoothingOptions Options;
        Options.WeightType = Case.Weights;
        Options.Iterations = 50;
        Result = FMeshSmoothing::Smooth(Mesh, Inner, Options);
    }
    else if (Case.Method == 3) Result = FMeshSmoothing::ImplicitSmooth(Mesh, Inner, 20.0, Case.Weights);
    else
    {
        FMeshFairingOptions Options;
        Options.Order = Case.Method == 4 ? 3 : Case.Method;
        Options.WeightType = Case.Weights;
        Result = FMeshSmoothing::Fair(Mesh, Inner, Options);
    }
    ASSERT_TRUE(Result.IsOk());
    EXPECT_LT(MaxHeight(Mesh), Case.MaxHeightAfter);
    for (int32_t V : Mesh.VertexIndicesItr())
    {
        if (Mesh.IsBoundaryVertex(V)) EXPECT_EQ(Mesh.GetVertex(V), Before.GetVertex(V));
    }
}

INSTANTIATE_TEST_SUITE_P(All, SmoothingMethods,
                         ::testing::Values(FSmoothCase{"Explicit", 0, ELaplacianWeightType::Uniform, 0.1},
                                           FSmoothCase{"ExplicitCotangent", 0, ELaplacianWeightType::Cotangent, 0.1},
                                           // Fairing a flat border's inside gives the plane itself.
                                           FSmoothCase{"Membrane", 1, ELaplacianWeightType::Uniform, 1e-6},
                                           FSmoothCase{"ThinPlate", 2, ELaplacianWeightType::Uniform, 1e-6},
                                           FSmoothCase{"ThinPlateCotangent", 2, ELaplacianWeightType::Cotangent, 1e-6},
                                           FSmoothCase{"CurvatureContinuous", 4, ELaplacianWeightType::Uniform, 1e-6},
                                           FSmoothCase{"CurvatureContinuousCotangent", 4, ELaplacianWeightType::Cotangent, 1e-6},
                                           FSmoothCase{"Implicit", 3, ELaplacianWeightType::Uniform, 0.15}),
                         [](const ::testing::TestParamInfo<FSmoothCase>& Info) { return std::string(Info.param.Name); });

TEST(MeshSmoothing, BadInputChangesNothing)
{
    FDynamicMesh3 Mesh;
    std::vector<int32_t> Inner = MakeNoisyGrid(Mesh);
    const FDynamicMesh3 Before = Mesh;
    std::vector<int32_t> WithMissing = Inner;
    WithMissing.push_back(Mesh.MaxVertexID() + 5);
    EXPECT_EQ(FMeshSmoothing::Smooth(Mesh, WithMissing, FMeshSmoothingOptions()).Status, EMeshSmoothingStatus::InvalidInput);
    for (const int32_t Order : {0, 4})
    {
        FMeshFairingOptions BadOrder;
        BadOrder.Order = Order;
        EXPECT_EQ(FMeshSmoothing::Fair(Mesh, Inner, BadOrder).Status, EMeshSmoothingStatus::InvalidInput);
    }
    for (const int32_t Rounds : {0, FMeshFairingOptions::MaxWeightRounds + 1})
    {
        FMeshFairingOptions BadRounds;
        BadRounds.WeightRounds = Rounds;
        EXPECT_EQ(FMeshSmoothing::Fair(Mesh, Inner, BadRounds).Status, EMeshSmoothingStatus::InvalidInput);
    }
    const std::vector<double> NegativeAnchors(Inner.size(), -1.0);
    EXPECT_EQ(FMeshSmoothing::Fair(Mesh, Inner, FMeshFairingOptions(), &NegativeAnchors).Status, EMeshSmoothingStatus::InvalidInput);
    EXPECT_EQ(FMeshSmoothing::ImplicitSmooth(Mesh, Inner, 0.0).Status, EMeshSmoothingStatus::InvalidInput);
    FProgressCancel Progress;
    Progress.Cancel();
    EXPECT_EQ(FMeshSmoothing::Fair(Mesh, Inner, FMeshFairingOptions(), nullptr, &Progress).Status, EMeshSmoothingStatus::Cancelled);
    FMeshFairingOptions Rounds;
    Rounds.WeightRounds = 4;
    EXPECT_EQ(FMeshSmoothing::Fair(Mesh, Inner, Rounds, nullptr, &Progress).Status, EMeshSmoothingStatus::Cancelled);
    for (int32_t V : Mesh.VertexIndicesItr()) EXPECT_EQ(Mesh.GetVertex(V), Before.GetVertex(V));
}

// z = (x^2 - y^2) / 100 is harmonic, and a uniform Laplacian on the regular grid maps it to zero, so
// the membrane, the thin plate and the curvature-continuous fairing must all rebuild it from a
// flattened inside. The patch is large
// enough for an ill-conditioned system; the direct solve leaves conjugate gradients nothing to do.
TEST(MeshSmoothing, FairingRebuildsAHarmonicSurfaceOnALargePatch)
{
    for (const int32_t Order : {1, 2, 3})
    {
        SCOPED_TRACE(Order);
        constexpr int32_t Cells = 64;
        FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(Cells, Cells);
        const auto Exact = [](const FVector3d& P) { return ((P.X - 32) * (P.X - 32) - (P.Y - 32) * (P.Y - 32)) / 100.0; };
        // The energy of order k reaches k - 1 rings past the free vertices: those rings must be whole.
        const int32_t Margin = Order;
        std::vector<int32_t> Inside;
        for (const int32_t V : Mesh.VertexIndicesItr())
        {
            FVector3d P = Mesh.GetVertex(V);
            const bool bInside = P.X >= Margin && P.Y >= Margin && P.X <= Cells - Margin && P.Y <= Cells - Margin;
            P.Z = bInside ? 0.0 : Exact(P);
            Mesh.SetVertex(V, P);
            if (bInside) Inside.push_back(V);
        }
        FMeshFairingOptions Options;
        Options.Order = Order;
        const FMeshSmoothingResult Result = FMeshSmoothing::Fair(Mesh, Inside, Options);
        ASSERT_TRUE(Result.IsOk());
        EXPECT_LE(Result.SolverIterations, 2);
        double Worst = 0;
        for (const int32_t V : Inside)
        {
            const FVector3d P = Mesh.GetVertex(V);
            Worst = std::max({Worst, std::abs(P.Z - Exact(P)), std::abs(P.X - std::round(P.X)), std::abs(P.Y - std::round(P.Y))});
        }
        EXPECT_LT(Worst, 1e-6);
    }
}

// Rounds within one call take each round's cotangent weights and anchor targets from the round
// before, exactly as calling the fairing again would.
TEST(MeshSmoothing, WeightRoundsEqualRepeatedFairing)
{
    FDynamicMesh3 Rounds;
    const std::vector<int32_t> Inner = MakeNoisyGrid(Rounds);
    FDynamicMesh3 Repeated = Rounds;
    std::vector<double> Anchors(Inner.size(), 0.0);
    for (size_t I = 0; I < Anchors.size(); I += 3) Anchors[I] = 0.5;
    FMeshFairingOptions Options;
    Options.WeightType = ELaplacianWeightType::Cotangent;
    Options.Tolerance = 1e-12;
    for (int32_t Round = 0; Round < 3; ++Round) ASSERT_TRUE(FMeshSmoothing::Fair(Repeated, Inner, Options, &Anchors).IsOk());
    Options.WeightRounds = 3;
    ASSERT_TRUE(FMeshSmoothing::Fair(Rounds, Inner, Options, &Anchors).IsOk());
    for (const int32_t V : Inner) EXPECT_LT((Rounds.GetVertex(V) - Repeated.GetVertex(V)).Length(), 1e-8);
}
} // namespace
