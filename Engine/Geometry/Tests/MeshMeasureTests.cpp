// Whole-mesh measurements, plane sections and vertex-to-surface distances against closed forms:
// boxes and spheres of known size, a hollow box whose section has a hole, an open sheet.

#include "Operations/Measure/MeshMeasurements.h"
#include "Operations/Measure/MeshPlaneSection.h"
#include "Spatial/MeshSurfaceDistance.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace UE::Geometry;

namespace
{
FDynamicMesh3 MakeBox(const FVector3d& HalfExtents, int32_t EdgeVertices = 4)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), HalfExtents);
    Box.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
    return FDynamicMesh3(&Box.Generate());
}

FDynamicMesh3 MakeSphere(double Radius, int32_t Steps)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = Steps;
    Sphere.NumTheta = Steps;
    return FDynamicMesh3(&Sphere.Generate());
}

/** A box of half size Outer with a box-shaped cavity of half size Inner. */
FDynamicMesh3 MakeHollowBox(double Outer, double Inner)
{
    FDynamicMesh3 Mesh = MakeBox(FVector3d(Outer, Outer, Outer));
    FDynamicMesh3 Cavity = MakeBox(FVector3d(Inner, Inner, Inner));
    Cavity.ReverseOrientation();
    FMeshIndexMappings Mappings;
    FDynamicMeshEditor(&Mesh).AppendMesh(&Cavity, Mappings);
    return Mesh;
}
} // namespace

TEST(MeshMeasurementsTests, BoxAndSphereMatchClosedForms)
{
    const FDynamicMesh3 Box = MakeBox(FVector3d(10, 20, 30));
    const FMeshAreaVolume BoxMeasures = ComputeMeshAreaAndVolume(Box);
    EXPECT_NEAR(BoxMeasures.Area, 2 * (20 * 40 + 20 * 60 + 40 * 60), 1e-9);
    EXPECT_NEAR(BoxMeasures.Volume, 20 * 40 * 60, 1e-8);
    const FAxisAlignedBox3d Bounds = ComputeMeshBounds(Box);
    EXPECT_EQ(Bounds.Min, FVector3d(-10, -20, -30));
    EXPECT_EQ(Bounds.Max, FVector3d(10, 20, 30));

    // A fine sphere approaches the smooth sphere from inside.
    const double Radius = 50.0;
    const FMeshAreaVolume SphereMeasures = ComputeMeshAreaAndVolume(MakeSphere(Radius, 128));
    EXPECT_NEAR(SphereMeasures.Area / (4 * std::numbers::pi * Radius * Radius), 1.0, 2e-3);
    EXPECT_NEAR(SphereMeasures.Volume / (4.0 / 3.0 * std::numbers::pi * Radius * Radius * Radius), 1.0, 2e-3);

    // Turned inside out, the volume changes sign and the area does not.
    FDynamicMesh3 Inverted = Box;
    Inverted.ReverseOrientation();
    EXPECT_NEAR(ComputeMeshAreaAndVolume(Inverted).Volume, -20 * 40 * 60, 1e-8);
}

TEST(MeshMeasurementsTests, EdgeStatisticsAndEmptyMesh)
{
    // Two edge vertices per side: each face is one quad of side 2 (its diagonal 2√2).
    const FMeshEdgeLengthStatistics Edges = ComputeEdgeLengthStatistics(MakeBox(FVector3d(1, 1, 1), 2));
    EXPECT_EQ(Edges.Count, 12 + 6);
    EXPECT_DOUBLE_EQ(Edges.Min, 2.0);
    EXPECT_DOUBLE_EQ(Edges.Max, 2.0 * std::sqrt(2.0));
    EXPECT_NEAR(Edges.Mean, (12 * 2.0 + 6 * 2.0 * std::sqrt(2.0)) / 18, 1e-12);

    const FDynamicMesh3 Empty;
    EXPECT_EQ(ComputeEdgeLengthStatistics(Empty).Count, 0);
    EXPECT_EQ(ComputeEdgeLengthStatistics(Empty).Mean, 0.0);
    EXPECT_TRUE(ComputeMeshBounds(Empty).IsEmpty());
    EXPECT_EQ(ComputeMeshAreaAndVolume(Empty).Area, 0.0);
}

TEST(MeshPlaneSectionTests, SectionsOfClosedMeshes)
{
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Mesh;
        FFrame3d Plane;
        int32_t Curves;
        double Length;
        double Area;
    };
    const double SphereRadius = 40.0;
    const FCase Cases[] = {
        {"box across Z", MakeBox(FVector3d(10, 20, 30)), FFrame3d(FVector3d(0, 0, 5.5)), 1, 120.0, 800.0},
        // Turned 30 degrees about X, the plane crosses the box's sides in a 20 × 20/cos 30° rectangle.
        {"box tilted about X", MakeBox(FVector3d(10, 10, 10)), FFrame3d(FVector3d(0, 0, 0), FVector3d(0, -0.5, std::sqrt(0.75))), 1,
         2 * 20 + 2 * 20 / std::sqrt(0.75), 20 * 20 / std::sqrt(0.75)},
        {"hollow box: the hole subtracts", MakeHollowBox(10, 5), FFrame3d(FVector3d(0, 0, 0.5)), 2, 80 + 40, 400 - 100},
        {"plane beside the mesh", MakeBox(FVector3d(10, 10, 10)), FFrame3d(FVector3d(0, 0, 50)), 0, 0.0, 0.0},
        {"sphere through its centre", MakeSphere(SphereRadius, 256), FFrame3d(FVector3d(0, 0, 0.1)), 1,
         2 * std::numbers::pi * SphereRadius, std::numbers::pi * SphereRadius * SphereRadius},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FMeshPlaneSection Section = ComputeMeshPlaneSection(Case.Mesh, Case.Plane);
        ASSERT_EQ(int32_t(Section.Curves.size()), Case.Curves);
        for (const FMeshPlaneSectionCurve& Curve : Section.Curves)
        {
            EXPECT_TRUE(Curve.bClosed);
            for (const FVector3d& Point : Curve.Points)
                EXPECT_NEAR((Point - Case.Plane.Origin) | Case.Plane.Z(), 0.0, 1e-9);
        }
        EXPECT_NEAR(Section.TotalLength / std::max(1.0, Case.Length), Case.Length > 0 ? 1.0 : 0.0, 2e-3);
        EXPECT_NEAR(Section.EnclosedArea / std::max(1.0, Case.Area), Case.Area > 0 ? 1.0 : 0.0, 2e-3);
    }
}

TEST(MeshPlaneSectionTests, OpenSheetGivesOneOpenCurveAndVerticesOnThePlaneDoNotBranch)
{
    const FDynamicMesh3 Sheet = MeshTestUtil::MakeGrid(4, 4); // unit cells in the XY plane
    // x = 2 runs exactly through a column of vertices.
    for (const double X : {1.5, 2.0})
    {
        SCOPED_TRACE(X);
        const FMeshPlaneSection Section = ComputeMeshPlaneSection(Sheet, FFrame3d(FVector3d(X, 0, 0), FVector3d(1, 0, 0)));
        ASSERT_EQ(Section.Curves.size(), 1u);
        EXPECT_FALSE(Section.Curves[0].bClosed);
        EXPECT_NEAR(Section.TotalLength, 4.0, 1e-12);
        EXPECT_EQ(Section.EnclosedArea, 0.0);
    }
}

TEST(MeshSurfaceDistanceTests, ConcentricSpheresAndShiftedCopies)
{
    const FDynamicMesh3 Inner = MakeSphere(40.0, 48);
    const FDynamicMesh3 Outer = MakeSphere(50.0, 64);
    FDynamicMeshAABBTree3 OuterTree(&Outer);
    std::vector<double> Distances;
    ASSERT_TRUE(ComputeVertexDistancesToSurface(Inner, OuterTree, Distances));
    ASSERT_EQ(Distances.size(), size_t(Inner.MaxVertexID()));
    const FMeshSurfaceDistanceStatistics Statistics = SummarizeSurfaceDistances(Distances);
    EXPECT_EQ(Statistics.Count, Inner.VertexCount());
    // The faceted outer sphere lies up to its chord sag inside the smooth one.
    EXPECT_NEAR(Statistics.Mean, 10.0, 0.2);
    EXPECT_LE(Statistics.Max, 10.0 + 1e-9);

    // A mesh against itself is at distance 0; shifted by 3 along Z the largest distance is 3.
    FDynamicMeshAABBTree3 InnerTree(&Inner);
    ASSERT_TRUE(ComputeVertexDistancesToSurface(Inner, InnerTree, Distances));
    EXPECT_NEAR(SummarizeSurfaceDistances(Distances).Max, 0.0, 1e-9);
    ASSERT_TRUE(ComputeVertexDistancesToSurface(Inner, InnerTree, Distances, FTransform(FVector(0, 0, 3))));
    EXPECT_NEAR(SummarizeSurfaceDistances(Distances).Max, 3.0, 1e-6);

    const FDynamicMesh3 Empty;
    FDynamicMeshAABBTree3 EmptyTree(&Empty);
    EXPECT_FALSE(ComputeVertexDistancesToSurface(Inner, EmptyTree, Distances));
    EXPECT_TRUE(Distances.empty());
}
