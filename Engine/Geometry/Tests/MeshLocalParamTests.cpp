// The exponential map against surfaces whose true flattening is known: a plane (the frame's own
// coordinates), an open cylinder (unrolled without stretch) and a sphere cap (polar distances kept,
// bounded stretch); plus the stop distance, the seed forms and the copy into a UV layer.
#include "MeshTestUtil.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Parameterization/MeshLocalParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace UE::Geometry;

namespace
{
// A grid wrapped into an open cylinder of the given radius around the Z axis, spanning Sweep radians.
FDynamicMesh3 MakeCylinder(double Radius, double Sweep, int32_t Cols, int32_t Rows, double Height)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(Cols, Rows);
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(Vid);
        const double Angle = Sweep * (P.X / Cols - 0.5);
        Mesh.SetVertex(Vid, FVector3d(Radius * std::cos(Angle), Radius * std::sin(Angle), Height * P.Y / Rows));
    }
    return Mesh;
}

int32_t NearestVertex(const FDynamicMesh3& Mesh, const FVector3d& P)
{
    int32_t Best = -1;
    double BestD = HUGE_VAL;
    for (int32_t Vid : Mesh.VertexIndicesItr())
        if ((Mesh.GetVertex(Vid) - P).SizeSquared() < BestD) BestD = (Mesh.GetVertex(Vid) - P).SizeSquared(), Best = Vid;
    return Best;
}
} // namespace

TEST(MeshLocalParam, PlaneMapsToTheFrameCoordinatesInEveryModeAndSeedForm)
{
    const FDynamicMesh3 Grid = MeshTestUtil::MakeGrid(12, 12);
    // A frame turned about the plane normal: the map is the plane's coordinates in the turned axes.
    FFrame3d Frame(FVector3d(6, 6, 0), FVector3d(0, 0, 1));
    Frame.Rotate(FQuat(FVector3d(0, 0, 1), 0.7));
    const int32_t CentreVertex = NearestVertex(Grid, Frame.Origin);
    int32_t CentreTriangle = -1;
    Grid.EnumerateVertexTriangles(CentreVertex, [&](int32_t Tid) { CentreTriangle = Tid; });
    for (ELocalParamTypes Mode : {ELocalParamTypes::PlanarProjection, ELocalParamTypes::ExponentialMap, ELocalParamTypes::ExponentialMapUpwindAvg})
        for (int32_t SeedForm = 0; SeedForm < 2; ++SeedForm)
        {
            FMeshLocalParam Param(&Grid);
            Param.ParamMode = Mode;
            ASSERT_TRUE(SeedForm == 0 ? Param.ComputeFromVertex(Frame, CentreVertex) : Param.ComputeFromTriangle(Frame, CentreTriangle));
            EXPECT_EQ(Param.GetReachedVertices().size(), size_t(Grid.VertexCount()));
            for (int32_t Vid : Grid.VertexIndicesItr())
            {
                const FVector2d Expected = Frame.ToPlaneUV(Grid.GetVertex(Vid));
                EXPECT_NEAR(Param.GetUV(Vid).X, Expected.X, 1e-9) << int(Mode) << " " << SeedForm << " v" << Vid;
                EXPECT_NEAR(Param.GetUV(Vid).Y, Expected.Y, 1e-9) << int(Mode) << " " << SeedForm << " v" << Vid;
            }
        }
}

TEST(MeshLocalParam, CylinderUnrollsWithoutStretch)
{
    const double Radius = 5, Sweep = std::numbers::pi, Height = 8;
    const int32_t Cols = 48, Rows = 24;
    const FDynamicMesh3 Cylinder = MakeCylinder(Radius, Sweep, Cols, Rows, Height);
    const int32_t Seed = (Rows / 2) * (Cols + 1) + Cols / 2; // the grid's middle vertex
    const FVector3d P = Cylinder.GetVertex(Seed);
    // Frame X along the cylinder's circumference, Y along its axis, Z outward.
    const FFrame3d Frame(P, FVector3d(-P.Y, P.X, 0).GetSafeNormal(), FVector3d(0, 0, 1), FVector3d(P.X, P.Y, 0).GetSafeNormal());
    for (ELocalParamTypes Mode : {ELocalParamTypes::ExponentialMap, ELocalParamTypes::ExponentialMapUpwindAvg})
    {
        FMeshLocalParam Param(&Cylinder);
        Param.ParamMode = Mode;
        ASSERT_TRUE(Param.ComputeFromVertex(Frame, Seed));
        const double ArcStep = Radius * Sweep / Cols, AxisStep = Height / Rows;
        for (int32_t Y = 0; Y <= Rows; ++Y)
            for (int32_t X = 0; X <= Cols; ++X)
            {
                // Unrolled position relative to the seed; chords are slightly shorter than arcs.
                const FVector2d UV = Param.GetUV(Y * (Cols + 1) + X);
                EXPECT_NEAR(UV.X, (X - Cols / 2) * ArcStep, 0.02 * Radius * Sweep) << int(Mode) << " " << X << "," << Y;
                EXPECT_NEAR(UV.Y, (Y - Rows / 2) * AxisStep, 0.02 * Height) << int(Mode) << " " << X << "," << Y;
            }
    }
}

TEST(MeshLocalParam, SphereCapKeepsPolarDistancesAndBoundsStretch)
{
    FBoxSphereGenerator Generator;
    Generator.Radius = 10;
    Generator.EdgeVertices = FIndex3i(24, 24, 24);
    FDynamicMesh3 Sphere(&Generator.Generate());
    const int32_t Pole = NearestVertex(Sphere, FVector3d(0, 0, 10));
    const FFrame3d Frame(Sphere.GetVertex(Pole), Sphere.GetVertex(Pole).GetSafeNormal());
    const double CapRadius = 10 * std::numbers::pi / 4; // out to 45 degrees from the pole
    FMeshLocalParam Param(&Sphere);
    Param.NormalSmoothingRounds = 2;
    ASSERT_TRUE(Param.ComputeFromVertex(Frame, Pole, CapRadius));
    ASSERT_GT(Param.GetReachedVertices().size(), size_t(50));
    EXPECT_LE(Param.GetMaxReachedDistance(), CapRadius);
    for (int32_t Vid : Param.GetReachedVertices())
    {
        const double Geodesic = 10 * std::acos(std::clamp(Sphere.GetVertex(Vid).GetSafeNormal() | Frame.Z(), -1.0, 1.0));
        EXPECT_NEAR(Param.GetUV(Vid).Size(), Geodesic, 0.06 * CapRadius) << "v" << Vid;
        EXPECT_NEAR(Param.GetDistance(Vid), Geodesic, 0.06 * CapRadius) << "v" << Vid;
    }
    for (int32_t Eid : Sphere.EdgeIndicesItr())
    {
        const FIndex2i E = Sphere.GetEdgeV(Eid);
        if (!Param.HasUV(E.A) || !Param.HasUV(E.B)) continue;
        const double Ratio = (Param.GetUV(E.A) - Param.GetUV(E.B)).Size() / (Sphere.GetVertex(E.A) - Sphere.GetVertex(E.B)).Size();
        EXPECT_GT(Ratio, 0.75);
        EXPECT_LT(Ratio, 1.35);
    }
}

TEST(MeshLocalParam, StopDistanceBoundsTheRegionAndInvalidSeedsFail)
{
    FDynamicMesh3 Grid = MeshTestUtil::MakeGrid(20, 20);
    const FFrame3d Frame(FVector3d(10, 10, 0), FVector3d(0, 0, 1));
    const int32_t Centre = NearestVertex(Grid, Frame.Origin);
    FMeshLocalParam Param(&Grid);
    ASSERT_TRUE(Param.ComputeFromVertex(Frame, Centre, 3.5));
    for (int32_t Vid : Grid.VertexIndicesItr())
    {
        // On a plane the distance is the straight one.
        const double Straight = (Grid.GetVertex(Vid) - Frame.Origin).Size();
        EXPECT_EQ(Param.HasUV(Vid), Straight <= 3.5) << Vid;
        EXPECT_EQ(Param.HasUV(Vid), Param.GetDistance(Vid) >= 0);
        EXPECT_LE(Param.GetDistance(Vid), 3.5);
    }

    EXPECT_FALSE(Param.ComputeFromTriangle(Frame, 99999));
    EXPECT_TRUE(Param.GetReachedVertices().empty());
    EXPECT_FALSE(Param.ComputeFromSeeds(Frame, {{-4, FVector2d(0, 0), 0}}));

    // Explicit seeds: the three corners of one triangle, as a caller with its own seed frame gives them.
    const FIndex3i Tri = Grid.GetTriangle(0);
    std::vector<FMeshLocalParam::FSeedVertex> Seeds;
    for (int32_t C = 0; C < 3; ++C) Seeds.push_back({Tri[C], Frame.ToPlaneUV(Grid.GetVertex(Tri[C])), Frame.ToPlaneUV(Grid.GetVertex(Tri[C])).Size()});
    ASSERT_TRUE(Param.ComputeFromSeeds(Frame, Seeds));
    EXPECT_NEAR(Param.GetUV(Centre).X, 0, 1e-9);

    // Written into a UV layer: every triangle is set, scaled by the dimensions, orientation kept.
    Grid.EnableAttributes();
    FDynamicMeshUVOverlay& UVs = *Grid.Attributes()->PrimaryUV();
    EXPECT_EQ(Param.CopyToUVOverlay(UVs, FVector2d(2, 4)), Grid.TriangleCount());
    const FIndex3i Elements = UVs.GetTriangle(5);
    const FVector2f UV = UVs.GetElement(Elements.A);
    const FVector2d Expected = Frame.ToPlaneUV(Grid.GetVertex(Grid.GetTriangle(5).A));
    EXPECT_NEAR(UV.X, Expected.X / 2, 1e-5);
    EXPECT_NEAR(UV.Y, Expected.Y / 4, 1e-5);
}

TEST(MeshLocalParam, TheMapSpreadOnTheMeshAgreesWithTheMapOverAGatheredRegion)
{
    // Without smoothing the map spreads over the mesh as it goes; with smoothing it first gathers its
    // region. Smoothing by a vanishing amount leaves the normals as they were, so both ways must give
    // the same map on a curved, bumpy surface, in both spreading modes, from a vertex and a triangle.
    FBoxSphereGenerator Generator;
    Generator.Radius = 10;
    Generator.EdgeVertices = FIndex3i(20, 20, 20);
    FDynamicMesh3 Sphere(&Generator.Generate());
    for (int32_t Vid : Sphere.VertexIndicesItr())
    {
        const FVector3d P = Sphere.GetVertex(Vid);
        Sphere.SetVertex(Vid, P * (1.0 + 0.04 * std::sin(3 * P.X) * std::cos(2 * P.Y)));
    }
    const int32_t Seed = NearestVertex(Sphere, FVector3d(3, 2, 10));
    const FFrame3d Frame(Sphere.GetVertex(Seed), Sphere.GetVertex(Seed).GetSafeNormal());
    int32_t SeedTriangle = -1;
    Sphere.EnumerateVertexTriangles(Seed, [&](int32_t Tid) { SeedTriangle = Tid; });
    for (ELocalParamTypes Mode : {ELocalParamTypes::ExponentialMap, ELocalParamTypes::ExponentialMapUpwindAvg})
        for (int32_t SeedForm = 0; SeedForm < 2; ++SeedForm)
        {
            SCOPED_TRACE(testing::Message() << "mode " << int(Mode) << " seed form " << SeedForm);
            FMeshLocalParam OnMesh(&Sphere), OverRegion(&Sphere);
            OnMesh.ParamMode = OverRegion.ParamMode = Mode;
            OverRegion.NormalSmoothingRounds = 1;
            OverRegion.NormalSmoothingAlpha = 1e-200;
            const auto Compute = [&](FMeshLocalParam& Param) {
                return SeedForm == 0 ? Param.ComputeFromVertex(Frame, Seed, 9.0) : Param.ComputeFromTriangle(Frame, SeedTriangle, 9.0);
            };
            ASSERT_TRUE(Compute(OnMesh));
            ASSERT_TRUE(Compute(OverRegion));
            ASSERT_GT(OnMesh.GetReachedVertices().size(), size_t(100));
            EXPECT_EQ(OnMesh.GetReachedVertices(), OverRegion.GetReachedVertices());
            for (int32_t Vid : OverRegion.GetReachedVertices())
            {
                EXPECT_NEAR(OnMesh.GetUV(Vid).X, OverRegion.GetUV(Vid).X, 1e-9) << "v" << Vid;
                EXPECT_NEAR(OnMesh.GetUV(Vid).Y, OverRegion.GetUV(Vid).Y, 1e-9) << "v" << Vid;
                EXPECT_NEAR(OnMesh.GetDistance(Vid), OverRegion.GetDistance(Vid), 1e-9) << "v" << Vid;
            }
        }
}
