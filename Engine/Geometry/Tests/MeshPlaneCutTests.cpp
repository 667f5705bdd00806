// Plane cuts of closed meshes: what stays, what the border looks like, how the fill closes it.
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshBoundaryLoops.h"
#include "Operations/MeshPlaneCut.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace UE::Geometry;

// EdgeVertices includes both ends, so n vertices make n - 1 quads along an edge and 12 * (n - 1) *
// (n - 1) triangles in all: 12 for 2, 48 for 3. The side is twice HalfSize.
FDynamicMesh3 MakeCube(double HalfSize, int32_t EdgeVertices)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(HalfSize, HalfSize, HalfSize));
    Box.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
    return FDynamicMesh3(&Box.Generate());
}

FDynamicMesh3 MakeSphere(double Radius)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 40;
    Sphere.NumTheta = 64;
    return FDynamicMesh3(&Sphere.Generate());
}

// The volume a closed mesh encloses, signed by its winding (so a mis-wound fill shows).
double SignedVolume(const FDynamicMesh3& Mesh)
{
    // Each term is six times the signed volume of the tetrahedron from the origin to one triangle.
    // With the mesh's winding, whose normal is (C - A) x (B - A), an outward-facing mesh sums to a
    // negative value, so the tests compare ratios or absolute values, not the sign.
    double Sum = 0.0;
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        Sum += A.Dot(B.Cross(C));
    }
    return Sum / 6.0;
}

int32_t CountBoundaryEdges(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t EdgeID : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
    return Count;
}

// Distances are signed and measured along the normalised normal, so Normal may have any length but
// zero. A mesh without vertices returns -1e300, which would pass any upper bound; the caller
// therefore also asks for boundary edges.
double HighestDistance(const FDynamicMesh3& Mesh, const FVector3d& Origin, const FVector3d& Normal)
{
    double Highest = -1e300;
    for (int32_t VertexID : Mesh.VertexIndicesItr())
        Highest = std::max(Highest, (Mesh.GetVertex(VertexID) - Origin).Dot(Normal.GetSafeNormal()));
    return Highest;
}

struct FCutCase
{
    const char* Name;
    bool bSphere;
    FVector3d Origin;
    FVector3d Normal;
    // Share of the uncut mesh's own volume left on the side the normal points away from. Measuring
    // against the faceted mesh keeps the sphere's faceting out of the expected value.
    double KeptVolumeFraction;
    double VolumeTolerance;
};

class FMeshPlaneCutFillTest : public ::testing::TestWithParam<FCutCase>
{
};
} // namespace

TEST_P(FMeshPlaneCutFillTest, KeepsTheBackSideAndTheFillClosesItWithTheRightVolume)
{
    const FCutCase& Case = GetParam();
    // Four vertices per edge put the cube's grid rows at 50 and about 16.7 either side of the
    // centre, so the axis-aligned planes at 0, 10 and 25 run between rows and have to split
    // triangles.
    FDynamicMesh3 Mesh = Case.bSphere ? MakeSphere(50.0) : MakeCube(50.0, 4);
    // Taken before the cut, because FMeshPlaneCut works on this mesh through the pointer.
    const double OriginalVolume = SignedVolume(Mesh);

    FMeshPlaneCut Cut(&Mesh, Case.Origin, Case.Normal);
    ASSERT_TRUE(Cut.Cut());
    EXPECT_LE(HighestDistance(Mesh, Case.Origin, Case.Normal), 1e-6);
    EXPECT_GT(CountBoundaryEdges(Mesh), 0);

    EXPECT_TRUE(Cut.HoleFill());
    // Both shapes are convex, so a plane through them leaves a single border loop.
    EXPECT_EQ(Cut.CutLoops.size(), 1u);
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_TRUE(Mesh.IsClosed());
    // The ratio cancels the sign of the winding. A fill in a plane through the origin adds nothing
    // to the sum, so only the offset cases show its winding here: reversed at x = 10, it would
    // shift the fraction by about 0.067. The direction check below covers the others.
    EXPECT_NEAR(SignedVolume(Mesh) / OriginalVolume, Case.KeptVolumeFraction, Case.VolumeTolerance);
    ASSERT_TRUE(Mesh.HasAttributes());
    EXPECT_TRUE(Mesh.Attributes()->CheckValidity());
    // The fill faces along the normal (area-weighted, as slivers at near-coincident cut points have
    // no reliable normal of their own).
    FVector3d FillDirection(0, 0, 0);
    for (int32_t TriangleID : Cut.FillTriangles)
    {
        EXPECT_TRUE(Mesh.Attributes()->PrimaryNormals()->IsSetTriangle(TriangleID));
        FillDirection += Mesh.GetTriNormal(TriangleID) * Mesh.GetTriArea(TriangleID);
    }
    EXPECT_GT(FillDirection.GetSafeNormal().Dot(Case.Normal.GetSafeNormal()), 0.999);
}

// The kept side lies against the normal. CubeQuarterDown points down from z = 25 and keeps 25 to
// 50, a quarter of the height; CubeOffCentre keeps x from -50 to 10, 60 of 100. Planes through the
// centre halve the cube by symmetry, whatever their tilt.
INSTANTIATE_TEST_SUITE_P(
    CubeAndSphere, FMeshPlaneCutFillTest,
    ::testing::Values(FCutCase{"CubeMiddle", false, FVector3d(0, 0, 0), FVector3d(0, 0, 1), 0.5, 1e-9},
                      FCutCase{"CubeQuarterDown", false, FVector3d(0, 0, 25), FVector3d(0, 0, -1), 0.25, 1e-9},
                      FCutCase{"CubeTilted", false, FVector3d(0, 0, 0), FVector3d(1, 2, 3), 0.5, 1e-9},
                      FCutCase{"CubeOffCentre", false, FVector3d(10, 0, 0), FVector3d(1, 0, 0), 0.6, 1e-9},
                      FCutCase{"SphereEquator", true, FVector3d(0, 0, 0), FVector3d(0, 0, 1), 0.5, 0.01},
                      FCutCase{"SphereTilted", true, FVector3d(0, 0, 0), FVector3d(0.3, -1, 0.2), 0.5, 0.01}),
    [](const ::testing::TestParamInfo<FCutCase>& Info) { return std::string(Info.param.Name); });

TEST(MeshPlaneCut, CubeThroughTheMiddleSplitsTheSideFacesIntoOneLoopOfEight)
{
    FDynamicMesh3 Mesh = MakeCube(50.0, 2);
    ASSERT_EQ(Mesh.TriangleCount(), 12);
    FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 0), FVector3d(0, 0, 1));
    ASSERT_TRUE(Cut.Cut());
    // Each side quad keeps three of its pieces; the bottom stays whole.
    EXPECT_EQ(Mesh.TriangleCount(), 14);
    FMeshBoundaryLoops Loops(&Mesh);
    ASSERT_EQ(Loops.GetLoopCount(), 1);
    // The plane crosses four vertical edges and the diagonals of four side quads, giving 8 points.
    // Filling that outline without extra vertices takes 8 - 2 = 6 triangles.
    EXPECT_EQ(Loops[0].GetVertexCount(), 8);
    ASSERT_TRUE(Cut.HoleFill());
    EXPECT_EQ(Mesh.TriangleCount(), 14 + 6);
    EXPECT_TRUE(Mesh.IsClosed());
}

TEST(MeshPlaneCut, APlaneThroughVerticesSplitsNothing)
{
    // Three vertices per edge put a row exactly at x = 0, in the plane.
    FDynamicMesh3 Mesh = MakeCube(50.0, 3);
    const int32_t Triangles = Mesh.TriangleCount();
    const int32_t MaxVertexID = Mesh.MaxVertexID();
    FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 0), FVector3d(1, 0, 0));
    ASSERT_TRUE(Cut.Cut());
    EXPECT_EQ(Mesh.TriangleCount(), Triangles / 2);
    // A split would append vertices and raise this bound, while removing vertices does not lower
    // it, so an equal value means that no edge was split.
    EXPECT_EQ(Mesh.MaxVertexID(), MaxVertexID);
    ASSERT_TRUE(Cut.HoleFill());
    ASSERT_EQ(Cut.CutLoops.size(), 1u);
    EXPECT_EQ(Cut.CutLoops[0].GetVertexCount(), 8);
    EXPECT_TRUE(Mesh.IsClosed());
}

TEST(MeshPlaneCut, APlaneOnAFaceKeepsOrDropsThatFaceByWhichWayItFaces)
{
    {
        FDynamicMesh3 Mesh = MakeCube(50.0, 2);
        // The whole cube lies behind this plane and its top faces along the normal. Dropping the
        // top would open a hole, so it stays and the fill finds nothing to do.
        FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 50), FVector3d(0, 0, 1));
        ASSERT_TRUE(Cut.Cut());
        EXPECT_EQ(Mesh.TriangleCount(), 12);
        EXPECT_TRUE(Cut.HoleFill());
        EXPECT_TRUE(Cut.CutLoops.empty());
        EXPECT_TRUE(Mesh.IsClosed());
    }
    {
        FDynamicMesh3 Mesh = MakeCube(50.0, 2);
        // With the normal reversed, only the top touches the kept side, and it faces against the
        // normal. Keeping it would leave a flat sheet, so the mesh ends up empty.
        FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 50), FVector3d(0, 0, -1));
        ASSERT_TRUE(Cut.Cut());
        EXPECT_EQ(Mesh.TriangleCount(), 0);
        EXPECT_EQ(Mesh.VertexCount(), 0);
    }
}

TEST(MeshPlaneCut, AHollowShellGetsARingShapedFill)
{
    FDynamicMesh3 Mesh = MakeCube(50.0, 3);
    FDynamicMesh3 Inner = MakeCube(20.0, 2);
    Inner.ReverseOrientation();
    // Adding the offset to the cavity's indices works only because a freshly generated mesh
    // numbers its vertices from 0 without gaps, and they are appended in that order.
    const int32_t Offset = Mesh.MaxVertexID();
    for (int32_t VertexID : Inner.VertexIndicesItr())
        Mesh.AppendVertex(Inner.GetVertex(VertexID));
    for (int32_t TriangleID : Inner.TriangleIndicesItr())
    {
        const FIndex3i T = Inner.GetTriangle(TriangleID);
        ASSERT_GE(Mesh.AppendTriangle(T.A + Offset, T.B + Offset, T.C + Offset), 0);
    }
    const double ShellVolume = std::abs(SignedVolume(Mesh));
    ASSERT_NEAR(ShellVolume, 100.0 * 100 * 100 - 40.0 * 40 * 40, 1e-6);

    FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 5), FVector3d(0, 0, 1));
    ASSERT_TRUE(Cut.Cut());
    EXPECT_TRUE(Cut.HoleFill());
    EXPECT_EQ(Cut.CutLoops.size(), 2u);
    EXPECT_TRUE(Mesh.IsClosed());
    // Up to z = 5 the outer cube keeps a height of 55 and the cavity, which starts at -20, a
    // height of 25: 550000 - 40000 = 510000.
    EXPECT_NEAR(std::abs(SignedVolume(Mesh)), 100.0 * 100 * 55 - 40.0 * 40 * 25, 1e-6);
}

TEST(MeshPlaneCut, OpenBordersAreFilledOnlyWhenSpansAreAsked)
{
    // A cube without its +X face: the cut border runs from that opening round to it again.
    const auto MakeOpenCube = [] {
        FDynamicMesh3 Mesh = MakeCube(50.0, 3);
        for (int32_t TriangleID : Mesh.TriangleIndicesItr())
        {
            // Triangles of the +X face have their centroid at X = 50; those on neighbouring faces
            // reach at most (50 + 50 + 0) / 3, about 33, and stay.
            if (Mesh.GetTriCentroid(TriangleID).X > 49.0)
                Mesh.RemoveTriangle(TriangleID);
        }
        return Mesh;
    };
    const auto InPlaneBorderEdges = [](const FDynamicMesh3& Mesh) {
        int32_t Count = 0;
        for (int32_t EdgeID : Mesh.EdgeIndicesItr())
        {
            const FIndex2i V = Mesh.GetEdgeV(EdgeID);
            Count += Mesh.IsBoundaryEdge(EdgeID) && std::abs(Mesh.GetVertex(V.A).Z) < 1e-9 &&
                     std::abs(Mesh.GetVertex(V.B).Z) < 1e-9;
        }
        return Count;
    };
    for (const bool bFillSpans : {false, true})
    {
        SCOPED_TRACE(bFillSpans ? "Spans" : "LoopsOnly");
        FDynamicMesh3 Mesh = MakeOpenCube();
        FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 0), FVector3d(0, 0, 1));
        Cut.bFillSpans = bFillSpans;
        ASSERT_TRUE(Cut.Cut());
        // The run crosses three faces of two quads each: six border edges in the plane.
        ASSERT_EQ(InPlaneBorderEdges(Mesh), 6);
        EXPECT_TRUE(Cut.HoleFill());
        // The border leaves the plane at the opening and never closes within it, so it does not
        // count as a loop, whether or not spans are filled.
        EXPECT_TRUE(Cut.CutLoops.empty());
        EXPECT_TRUE(Mesh.CheckValidity());
        // Filled, only the chord that closes the run is left open in the plane.
        EXPECT_EQ(InPlaneBorderEdges(Mesh), bFillSpans ? 1 : 6);
        EXPECT_EQ(Cut.FillTriangles.empty(), !bFillSpans);
    }
}

TEST(MeshPlaneCut, ACancelledOrPlaneLessCutReportsFailure)
{
    FDynamicMesh3 Mesh = MakeCube(50.0, 2);
    FMeshPlaneCut Cancelled(&Mesh, FVector3d(0, 0, 0), FVector3d(0, 0, 1));
    Cancelled.CancelF = [] { return true; };
    EXPECT_FALSE(Cancelled.Cut());
    FMeshPlaneCut NoNormal(&Mesh, FVector3d(0, 0, 0), FVector3d(0, 0, 0));
    EXPECT_FALSE(NoNormal.Cut());
    // Both failed cuts ran on this one mesh, so the count covers them together; a cut that went
    // through would have left 14 triangles.
    EXPECT_EQ(Mesh.TriangleCount(), 12);
}

TEST(MeshPlaneCut, APlaneJustAboveAVertexRingCutsThereAtEverySize)
{
    // The plane passes a thousandth of the box's height above a row of grid vertices: those vertices
    // must stay below the plane (edges split above them), in metres as in tenths of a millimetre.
    for (const double Size : {100.0, 1.0, 1e-4})
    {
        SCOPED_TRACE("size " + std::to_string(Size));
        FGridBoxMeshGenerator Generator;
        Generator.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(Size, Size, Size));
        Generator.EdgeVertices = FIndex3i(5, 5, 5); // rows at z = -1, -0.5, 0, 0.5, 1 (times Size)
        FDynamicMesh3 Mesh(&Generator.Generate());
        const double PlaneZ = 0.001 * Size;
        // At the smallest size the plane is only 1e-7 above the row at z = 0, so a fixed tolerance
        // larger than that would take the row as lying on the plane. The short normal must still
        // count as a direction, unlike a zero one.
        FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, PlaneZ), FVector3d(0, 0, 1) * Size); // a normal as short as the model
        ASSERT_TRUE(Cut.Cut());
        EXPECT_TRUE(Cut.HoleFill());
        double Highest = -1e300;
        for (int32_t V : Mesh.VertexIndicesItr()) Highest = std::max(Highest, Mesh.GetVertex(V).Z);
        // If the row at z = 0 were snapped to the plane, the highest vertex would be 0.001 * Size
        // too low, a million times this tolerance.
        EXPECT_NEAR(Highest, PlaneZ, 1e-9 * Size);
        EXPECT_TRUE(Mesh.IsClosed());
    }
}
