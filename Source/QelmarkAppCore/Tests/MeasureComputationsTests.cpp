// The measure tool's geometry on meshes of known shape: thickness of a slab and of an open sheet,
// snapping, the part diameter of a cylinder, and the planes that must not come out as NaN (a face
// looking straight up, a degenerate triangle).

#include "Tools/Measure/QKMeasureComputations.h"

#include "Generators/CylinderGenerator.h"
#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace UE::Geometry;

namespace
{
// Takes half sizes: 2.5 along X gives a box from -2.5 to 2.5, centred on the origin. Three
// vertices per edge split each face into two by two cells.
FDynamicMesh3 MakeBox(const FVector3d& HalfExtents)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), HalfExtents);
    Box.EdgeVertices = FIndex3i(3, 3, 3);
    return FDynamicMesh3(&Box.Generate());
}

// The wall is a polygon of 256 sides. At radius 30 its flats lie only about 0.002 inside the true
// circle, well within the 0.01 the diameter test allows.
FDynamicMesh3 MakeCylinder(double Radius, double Height)
{
    FCylinderGenerator Cylinder;
    Cylinder.Radius[0] = Cylinder.Radius[1] = Radius;
    Cylinder.Height = Height;
    Cylinder.AngleSamples = 256;
    Cylinder.bCapped = true;
    return FDynamicMesh3(&Cylinder.Generate());
}

// Triangle stays -1 when the ray hits nothing, and Point means something only when Triangle is 0
// or more.
struct FHit
{
    int32 Triangle = -1;
    FVector3d Point;
};

// Rebuilds the hit point from the ray parameter. It does so on a miss too, so callers must check
// Triangle before they use Point.
FHit CastRay(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FVector3d& Origin, const FVector3d& Direction)
{
    QK::FTriangleRayHit Hit;
    const FRay3d Ray(Origin, Direction);
    const int32 Triangle = QK::FindNearestHitTriangle(Mesh, Tree, Ray, Hit);
    return {Triangle, Ray.Origin + Ray.Direction * Hit.RayParameter};
}

bool IsFinite(const FVector3d& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}
} // namespace

TEST(MeasureComputationsTests, ThicknessOfASlabAndOfAnOpenSheet)
{
    const FDynamicMesh3 Slab = MakeBox(FVector3d(2.5, 40, 40)); // 5 thick along X
    const FDynamicMeshAABBTree3 Tree(&Slab);
    // Enters the slab at (-2.5, 3, 7), away from the grid lines at y = 0 and z = 0, so the hit
    // falls inside one triangle.
    const FHit Hit = CastRay(Slab, Tree, FVector3d(-100, 3, 7), FVector3d(1, 0, 0));
    ASSERT_GE(Hit.Triangle, 0);
    const FFrame3d World;
    // Direction 3 follows the normal of the hit triangle and 0 the X axis of the frame. On this
    // face both run along X, so both must give 5.
    for (const int32 Direction : {3, 0})
    {
        const QK::FQKThicknessResult Result = QK::MeasureThicknessAtHit(Slab, Tree, Hit.Point, Hit.Triangle, Direction, World);
        ASSERT_EQ(Result.Type, 1) << Direction;
        EXPECT_NEAR((Result.PointB - Result.PointA).Length(), 5.0, 1e-9) << Direction;
    }

    // A single triangle in the plane x = 0 has no opposite wall. The ray does hit it at the
    // origin, so type 0 means that no thickness was found, not that the mesh was missed.
    FDynamicMesh3 Sheet;
    Sheet.AppendVertex(FVector3d(0, -10, -10));
    Sheet.AppendVertex(FVector3d(0, 10, -10));
    Sheet.AppendVertex(FVector3d(0, 0, 10));
    Sheet.AppendTriangle(0, 1, 2);
    const FDynamicMeshAABBTree3 SheetTree(&Sheet);
    const FHit SheetHit = CastRay(Sheet, SheetTree, FVector3d(-10, 0, 0), FVector3d(1, 0, 0));
    ASSERT_GE(SheetHit.Triangle, 0);
    EXPECT_EQ(QK::MeasureThicknessAtHit(Sheet, SheetTree, SheetHit.Point, SheetHit.Triangle, 3, World).Type, 0);
    EXPECT_EQ(CastRay(Sheet, SheetTree, FVector3d(-10, 50, 0), FVector3d(1, 0, 0)).Triangle, -1);
}

TEST(MeasureComputationsTests, SnappingPicksTheNearestFeatureAndTheFirstOnTies)
{
    // A right triangle with legs of 6 along X and Y, so its centroid is (2, 2, 0) and the midpoint
    // of its lower edge (3, 0, 0).
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(6, 0, 0));
    Mesh.AppendVertex(FVector3d(0, 6, 0));
    const int32 Triangle = Mesh.AppendTriangle(0, 1, 2);
    struct FCase
    {
        QK::ESnapTarget Snap;
        FVector3d Point;
        FVector3d Expected;
    };
    // The last case shows that the centroid mode also offers edge midpoints: (3, 0.4, 0) is 0.4
    // from the midpoint (3, 0, 0) but about 1.9 from the centroid. In the tie, (4, 4, 0) is the
    // square root of 20 from both V1 and V2.
    for (const FCase& Case : {FCase{QK::ESnapTarget::None, {1, 1, 0}, {1, 1, 0}}, FCase{QK::ESnapTarget::Vertices, {4.5, 1, 0}, {6, 0, 0}},
                              FCase{QK::ESnapTarget::Vertices, {4, 4, 0}, {6, 0, 0}}, // V1 and V2 are equally near: V1 comes first
                              FCase{QK::ESnapTarget::Edges, {2, 0.5, 0}, {2, 0, 0}},
                              FCase{QK::ESnapTarget::Centroids, {2, 2, 0}, {2, 2, 0}},
                              FCase{QK::ESnapTarget::Centroids, {3, 0.4, 0}, {3, 0, 0}}})
    {
        // SnapHitPoint moves the point in place, so each case works on a copy and keeps its own
        // input for the failure message.
        FVector3d Point = Case.Point;
        QK::SnapHitPoint(Mesh, Case.Snap, Point, Triangle);
        EXPECT_NEAR((Point - Case.Expected).Length(), 0.0, 1e-12) << int32(Case.Snap) << " at " << Case.Point.X << "," << Case.Point.Y;
    }
}

TEST(MeasureComputationsTests, PartDiameterOfACylinder)
{
    const double Radius = 30.0;
    const FDynamicMesh3 Cylinder = MakeCylinder(Radius, 100.0);
    const FDynamicMeshAABBTree3 Tree(&Cylinder);
    // One scratch object serves both sections below, so its segments are compared with the output
    // before the second call uses it again.
    QK::FQKMeasureScratch Scratch;
    std::vector<FSegment3d> Segments;

    // On the side wall with the normal direction the cut is horizontal: the circle of the wall.
    const FHit Side = CastRay(Cylinder, Tree, FVector3d(-100, 0, 50), FVector3d(1, 0, 0));
    ASSERT_GE(Side.Triangle, 0);
    const QK::FQKEnclosingCircleResult Circle = QK::ComputeEnclosingCircle(Cylinder, Side.Point, Side.Triangle, 3, FFrame3d(), FTransform::Identity, &Segments, Scratch);
    ASSERT_EQ(Circle.Type, 2);
    EXPECT_NEAR(Circle.Radius, Radius, 0.01);
    EXPECT_NEAR((Circle.PointB - Circle.PointA).Length(), 2 * Radius, 0.02);
    // Only the tilt of the plane matters. The normal may point up or down, hence the absolute
    // value.
    EXPECT_NEAR(std::abs(Circle.Frame.Z().Z), 1.0, 1e-9);
    EXPECT_NEAR(Circle.PointA.Y, 0.0, 1e-6) << "the diameter runs through the hit direction";
    EXPECT_EQ(Segments.size(), Scratch.SectionSegments.size());

    // On the top cap the normal is vertical: the cut falls back to a vertical plane, not to NaN.
    const FHit Top = CastRay(Cylinder, Tree, FVector3d(5, 5, 500), FVector3d(0, 0, -1));
    ASSERT_GE(Top.Triangle, 0);
    // The segment output is optional: with null the circle is still computed.
    const QK::FQKEnclosingCircleResult Vertical = QK::ComputeEnclosingCircle(Cylinder, Top.Point, Top.Triangle, 3, FFrame3d(), FTransform::Identity, nullptr, Scratch);
    ASSERT_EQ(Vertical.Type, 2);
    EXPECT_TRUE(IsFinite(Vertical.PointA) && IsFinite(Vertical.PointB) && std::isfinite(Vertical.Radius));
    EXPECT_NEAR(Vertical.Frame.Z().Z, 0.0, 1e-9);
    // The cylinder is 100 high, so half its height alone gives 50. The cut near the axis is also
    // more than 58 wide, which takes the radius to at least about 57.
    EXPECT_GT(Vertical.Radius, 50.0) << "the section spans the cylinder's height";
}

TEST(MeasureComputationsTests, DegenerateTrianglesGiveNoResultInsteadOfNaN)
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 0, 0));
    Mesh.AppendVertex(FVector3d(2, 0, 0)); // collinear: zero normal
    const int32 Triangle = Mesh.AppendTriangle(0, 1, 2);
    // The mesh accepts a triangle without area, so the measuring functions themselves have to cope
    // with it.
    ASSERT_GE(Triangle, 0);
    const FDynamicMeshAABBTree3 Tree(&Mesh);
    QK::FQKMeasureScratch Scratch;
    EXPECT_EQ(QK::MeasureThicknessAtHit(Mesh, Tree, FVector3d(1, 0, 0), Triangle, 3, FFrame3d()).Type, 0);
    EXPECT_EQ(QK::ComputeEnclosingCircle(Mesh, FVector3d(1, 0, 0), Triangle, 3, FFrame3d(), FTransform::Identity, nullptr, Scratch).Type, 0);
    FVector3d Normal;
    // Passes the zero normal in directly: the function reports failure through its return value,
    // and Normal is not read afterwards.
    EXPECT_FALSE(QK::ComputeDiameterPlaneNormal(FVector3d(0, 0, 0), 3, FFrame3d(), Normal));
}
