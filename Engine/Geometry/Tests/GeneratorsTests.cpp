/*
 * Builds meshes from several generators with small settings and compares them with values worked
 * out by hand. The usual path is to fill in a generator's fields, call Generate and pass the
 * address of its result to the FDynamicMesh3 constructor. Exact counts pin down the tessellation,
 * the closed and boundary edge checks show whether neighbouring faces share vertices, and the sign
 * of SignedVolume shows which way the triangles wind. Volumes of curved shapes are held to bounds
 * or a wide tolerance, because flat facets only approximate them.
 */
#include "Generators/CylinderGenerator.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "Generators/SweepGenerator.h"
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;
using MeshTestUtil::CountBoundaryEdges;
using MeshTestUtil::SignedVolume;

TEST(Generators, LatitudeLongitudeSphereCounts)
{
    struct FCase
    {
        // Slices is s and Stacks is t in the formulas below. The first row must match the second
        // because both its values are raised to 3. The last row has the same 50 vertices and 96
        // triangles as {8, 8}; only its UV count, 32 + 3 * 17 = 83, tells them apart.
        int32_t Slices, Stacks;
        int32_t Vertices, Triangles, UVs;
    };
    // (t - 2) s + 2 vertices, 2 s (t - 2) triangles, 2 s + (t - 2)(s + 1) UVs; counts below 3 are raised.
    const FCase Cases[] = {{2, 2, 5, 6, 10}, {3, 3, 5, 6, 10}, {8, 8, 50, 96, 70}, {16, 5, 50, 96, 83}};
    for (const FCase& C : Cases)
    {
        FSphereGenerator Sphere;
        Sphere.Radius = 10;
        Sphere.NumTheta = C.Slices;
        Sphere.NumPhi = C.Stacks;
        FDynamicMesh3 Mesh(&Sphere.Generate());
        EXPECT_EQ(Mesh.VertexCount(), C.Vertices);
        EXPECT_EQ(Mesh.TriangleCount(), C.Triangles);
        EXPECT_EQ(Mesh.Attributes()->PrimaryUV()->ElementCount(), C.UVs);
        EXPECT_EQ(Mesh.Attributes()->PrimaryNormals()->ElementCount(), C.Vertices);
        EXPECT_TRUE(Mesh.IsClosed());
        EXPECT_GT(SignedVolume(Mesh), 0.0);
        EXPECT_TRUE(Mesh.CheckValidity());
        for (int32_t Vid : Mesh.VertexIndicesItr()) EXPECT_NEAR(Mesh.GetVertex(Vid).Size(), 10.0, 1e-9);
    }
}

TEST(Generators, BoxesAreClosedOutwardAndShareEdgeVertices)
{
    FGridBoxMeshGenerator Box;
    // The second vector holds half sizes, so the box measures 2 x 4 x 6, its volume is 48 and its
    // minimum corner is (9, 18, 27).
    Box.Box = FOrientedBox3d(FVector3d(10, 20, 30), FVector3d(1, 2, 3));
    Box.EdgeVertices = FIndex3i(3, 4, 5);
    FDynamicMesh3 Mesh(&Box.Generate());
    // Surface lattice points of a 3 x 4 x 5 lattice.
    EXPECT_EQ(Mesh.VertexCount(), 3 * 4 * 5 - 1 * 2 * 3);
    // Two triangles per quad and two opposite faces per pair: 4 * (6 + 8 + 12) = 104.
    EXPECT_EQ(Mesh.TriangleCount(), 2 * 2 * ((2 * 3) + (2 * 4) + (3 * 4)));
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_NEAR(SignedVolume(Mesh), 8.0 * 1 * 2 * 3, 1e-9);
    EXPECT_EQ(Mesh.MaxGroupID(), 6);
    EXPECT_TRUE(Mesh.GetBounds().Min.Equals(FVector3d(9, 18, 27)));
    // Every box edge is a normal seam: corners have three normal elements.
    EXPECT_EQ(Mesh.Attributes()->PrimaryNormals()->CountVertexElements(0), 3);

    FBoxSphereGenerator BoxSphere;
    BoxSphere.Box = FOrientedBox3d(FVector3d::Zero(), FVector3d(1, 1, 1));
    BoxSphere.EdgeVertices = FIndex3i(6, 6, 6);
    BoxSphere.Radius = 5;
    FDynamicMesh3 Ball(&BoxSphere.Generate());
    EXPECT_TRUE(Ball.IsClosed());
    EXPECT_GT(SignedVolume(Ball), 0.9 * 4.0 / 3.0 * UE_DOUBLE_PI * 125.0);
    for (int32_t Vid : Ball.VertexIndicesItr()) EXPECT_NEAR(Ball.GetVertex(Vid).Size(), 5.0, 1e-9);

    FMinimalBoxMeshGenerator Minimal;
    Minimal.Box = FOrientedBox3d(FVector3d::Zero(), FVector3d(1, 1, 1));
    FDynamicMesh3 Small(&Minimal.Generate());
    EXPECT_EQ(Small.VertexCount(), 8);
    EXPECT_EQ(Small.TriangleCount(), 12);
    EXPECT_NEAR(SignedVolume(Small), 8.0, 1e-12);
}

TEST(Generators, CylindersConesAndRectangles)
{
    FCylinderGenerator Cone;
    Cone.Radius[0] = 2;
    Cone.Radius[1] = 1;
    Cone.Height = 3;
    Cone.AngleSamples = 24;
    Cone.LengthSamples = 2;
    Cone.bCapped = true;
    FDynamicMesh3 Mesh(&Cone.Generate());
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_TRUE(Mesh.CheckValidity());
    // A frustum's volume pi h (R^2 + R r + r^2) / 3, less the polygon's shortfall.
    const double Exact = UE_DOUBLE_PI * 3.0 * (4.0 + 2.0 + 1.0) / 3.0;
    // A regular 24-gon covers about 0.989 of its circle, so the volume lands between the two
    // bounds.
    EXPECT_GT(SignedVolume(Mesh), 0.97 * Exact);
    EXPECT_LT(SignedVolume(Mesh), Exact);
    Cone.bCapped = false;
    FDynamicMesh3 Open(&Cone.Generate());
    // The same generator runs again, so the caps of the first run must be gone: two open rims of
    // 24 edges each.
    EXPECT_EQ(CountBoundaryEdges(Open), 48);

    FRectangleMeshGenerator Rect;
    Rect.Origin = FVector3d(5, 5, 1);
    Rect.Width = 4;
    Rect.Height = 2;
    // Vertex counts of zero must still give the smallest grid, one quad of two triangles.
    Rect.WidthVertexCount = 0;
    Rect.HeightVertexCount = 0;
    FDynamicMesh3 Quad(&Rect.Generate());
    EXPECT_EQ(Quad.TriangleCount(), 2);
    for (int32_t Tid : Quad.TriangleIndicesItr()) EXPECT_TRUE(Quad.GetTriNormal(Tid).Equals(FVector3d(0, 0, 1)));
    EXPECT_TRUE(Quad.GetBounds().Min.Equals(FVector3d(3, 4, 1)));
}

TEST(Generators, SweepsExtrudeAndRevolve)
{
    // A clockwise triangle still extrudes outward.
    FGeneralizedCylinderGenerator Extrude;
    Extrude.CrossSection = FPolygon2d({FVector2d(0, 0), FVector2d(0, 1), FVector2d(1, 0)});
    Extrude.Path = {FVector3d(0, 0, 0), FVector3d(0, 0, 2)};
    Extrude.bPolygroupPerQuad = true;
    Extrude.bCapped = false;
    FDynamicMesh3 Prism(&Extrude.Generate());
    EXPECT_EQ(Prism.TriangleCount(), 6);
    EXPECT_EQ(CountBoundaryEdges(Prism), 6);
    EXPECT_EQ(Prism.MaxGroupID(), 3);
    Extrude.bCapped = true;
    FDynamicMesh3 Closed(&Extrude.Generate());
    EXPECT_TRUE(Closed.IsClosed());
    // The section's area is 0.5 and the path is 2 long, giving 1.0; inward winding would give
    // -1.0.
    EXPECT_NEAR(SignedVolume(Closed), 1.0, 1e-12);

    // A torus: a circle section revolved about Z.
    FGeneralizedCylinderGenerator Torus;
    Torus.CrossSection = FPolygon2d::MakeCircle(1.0, 12);
    for (int32_t I = 0; I < 32; ++I)
    {
        const double Angle = 2.0 * UE_DOUBLE_PI * I / 32.0;
        Torus.Path.push_back(FVector3d(4 * std::cos(Angle), 4 * std::sin(Angle), 0));
    }
    // The path does not repeat its first point; the loop flag joins the last ring to the first,
    // which leaves exactly 12 * 32 vertices.
    Torus.bLoop = true;
    Torus.InitialFrame = FFrame3d(Torus.Path[0]);
    FDynamicMesh3 Ring(&Torus.Generate());
    EXPECT_TRUE(Ring.IsClosed());
    EXPECT_TRUE(Ring.CheckValidity());
    EXPECT_EQ(Ring.VertexCount(), 12 * 32);
    const double Exact = 2.0 * UE_DOUBLE_PI * UE_DOUBLE_PI * 4.0;
    // The 12-sided section has only about 0.955 of the circle's area, hence the 10% tolerance.
    EXPECT_NEAR(SignedVolume(Ring), Exact, 0.1 * Exact);

    FGeneralizedCylinderGenerator TooSmall;
    TooSmall.CrossSection = FPolygon2d({FVector2d(0, 0), FVector2d(1, 0)});
    TooSmall.Path = {FVector3d(0, 0, 0), FVector3d(0, 0, 1)};
    // Two points enclose no area, so the result must be empty.
    EXPECT_TRUE(TooSmall.Generate().Triangles.empty());
}
