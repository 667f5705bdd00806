// The convex hull of point sets and meshes: closed, outward, containing every point, with exactly the
// extreme points as vertices; refusals for point sets without volume; and the reduction to a
// triangle budget that keeps the hull convex.

#include "CompGeom/ConvexHull3.h"
#include "Generators/SphereGenerator.h"
#include "Operations/MeshConvexHull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace UE::Geometry;

namespace
{
// Builds 309 points whose hull is exactly the eight corners: the corners first, then 300 random
// points inside or on a face, then one duplicate. The fixed seed keeps the set identical between
// runs.
std::vector<FVector3d> CubeWithInsideAndSurfacePoints()
{
    std::vector<FVector3d> Points;
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        // Bits 0, 1 and 2 of Corner pick the sign of X, Y and Z, so corner 3 is (10, 10, -10).
        Points.emplace_back(Corner & 1 ? 10 : -10, Corner & 2 ? 10 : -10, Corner & 4 ? 10 : -10);
    }
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Coord(-10.0, 10.0);
    for (int32 Index = 0; Index < 300; ++Index)
    {
        FVector3d P(Coord(Random), Coord(Random), Coord(Random));
        // Index 0, 3 and 6 give axis 0, 1 and 2, then the pattern repeats, so 100 points are
        // spread over the three positive faces.
        if (Index % 3 == 0)
            P[Index % 9 / 3] = 10.0;  // on a face: adds no vertex
        Points.push_back(P);
    }
    Points.push_back(Points[3]);  // a repeated corner
    return Points;
}

// Normalising three independent Gaussian values gives directions without bias towards any axis.
// Every distinct point on a sphere is extreme, so the hull must keep all Count of them.
std::vector<FVector3d> PointsOnSphere(int32 Count)
{
    std::mt19937 Random(11);
    std::normal_distribution<double> Normal;
    std::vector<FVector3d> Points;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Points.push_back(FVector3d(Normal(Random), Normal(Random), Normal(Random)).GetSafeNormal() * 50.0);
    }
    return Points;
}

// The mesh holds vertices and no triangles, so a hull built from it can only come from vertex
// positions.
FDynamicMesh3 MeshOfPoints(const std::vector<FVector3d>& Points)
{
    FDynamicMesh3 Mesh;
    for (const FVector3d& P : Points)
        Mesh.AppendVertex(P);
    return Mesh;
}

// Every edge shared by two triangles, every face normal pointing away from the centroid, and every
// point on the inner side of every face plane.
void ExpectClosedConvexHullOf(const FDynamicMesh3& Hull, const std::vector<FVector3d>& Points)
{
    // Stops here on an empty hull, because the loops below would pass without checking anything. A
    // failed ASSERT leaves only this helper, not the calling test.
    ASSERT_GT(Hull.TriangleCount(), 0);
    for (const int32 EdgeID : Hull.EdgeIndicesItr())
    {
        EXPECT_FALSE(Hull.IsBoundaryEdge(EdgeID));
    }
    FVector3d Centroid(0, 0, 0);
    for (const int32 VertexID : Hull.VertexIndicesItr())
        Centroid += Hull.GetVertex(VertexID) / double(Hull.VertexCount());
    // Euler's formula V - E + F = 2 with 3F = 2E for a closed triangle surface gives F = 2V - 4:
    // eight cube corners need 12 triangles.
    EXPECT_EQ(Hull.TriangleCount(), 2 * Hull.VertexCount() - 4);
    for (const int32 TriangleID : Hull.TriangleIndicesItr())
    {
        const FVector3d Normal = Hull.GetTriNormal(TriangleID);
        const FVector3d OnFace = Hull.GetVertex(Hull.GetTriangle(TriangleID).A);
        EXPECT_GT(Normal.Dot(OnFace - Centroid), 0.0) << "triangle " << TriangleID << " faces inwards";
        for (const FVector3d& P : Points)
        {
            // Points on the face itself give about zero and may round to slightly above it, hence
            // the tolerance. ASSERT ends the check at the first outlier instead of reporting
            // thousands.
            ASSERT_LE(Normal.Dot(P - OnFace), 1e-6) << "a point lies outside triangle " << TriangleID;
        }
    }
}
} // namespace

TEST(ConvexHull, HullsAreClosedOutwardAndKeepOnlyExtremePoints)
{
    struct FCase
    {
        const char* Label;
        std::vector<FVector3d> Points;
        int32 ExpectedVertices;
    };
    const FCase Cases[] = {
        {"cube with inner, face and repeated points", CubeWithInsideAndSurfacePoints(), 8},
        {"points on a sphere", PointsOnSphere(3000), 3000},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const FDynamicMesh3 Source = MeshOfPoints(Case.Points);
        FMeshConvexHull Hull(&Source);
        ASSERT_TRUE(Hull.Compute());
        EXPECT_EQ(Hull.ConvexHull.VertexCount(), Case.ExpectedVertices);
        ExpectClosedConvexHullOf(Hull.ConvexHull, Case.Points);
    }
}

TEST(ConvexHull, PointSetsWithoutVolumeAreRefused)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // In order: no points, too few points, collinear, coplanar, and a valid tetrahedron followed
    // by a NaN point. The last set spans a volume without its fifth point, so only the NaN can
    // cause its refusal.
    const std::vector<std::vector<FVector3d>> Cases = {
        {},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5, 0.3, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {NaN, 0, 0}},
    };
    for (size_t Index = 0; Index < Cases.size(); ++Index)
    {
        SCOPED_TRACE(Index);
        FConvexHull3d Hull;
        EXPECT_FALSE(Hull.Solve(Cases[Index]));
        // A refused solve must also leave no partial triangles for a caller who ignores the
        // result.
        EXPECT_TRUE(Hull.GetTriangles().empty());
    }
    FMeshConvexHull NoMesh(nullptr);
    EXPECT_FALSE(NoMesh.Compute());
}

TEST(ConvexHull, SimplifiedHullsStayConvexWithinTheirBudget)
{
    FSphereGenerator Sphere;
    Sphere.Radius = 40.0;
    Sphere.NumPhi = Sphere.NumTheta = 40;
    const FDynamicMesh3 Source(&Sphere.Generate());
    std::vector<FVector3d> Points;
    for (const int32 VertexID : Source.VertexIndicesItr())
        Points.push_back(Source.GetVertex(VertexID));

    struct FCase
    {
        // Budget is what the hull is asked for; ExpectedMaxTriangles is what a closed solid
        // allows. They differ for a budget of 1, since no closed hull has fewer than the four
        // triangles of a tetrahedron.
        int32 Budget;
        int32 ExpectedMaxTriangles;
    };
    for (const FCase Case : {FCase{1000, 1000}, FCase{25, 25}, FCase{1, 4}})
    {
        SCOPED_TRACE(Case.Budget);
        FMeshConvexHull Hull(&Source);
        Hull.bPostSimplify = true;
        Hull.MaxTargetFaceCount = Case.Budget;
        ASSERT_TRUE(Hull.Compute());
        EXPECT_LE(Hull.ConvexHull.TriangleCount(), Case.ExpectedMaxTriangles);
        // A closed triangle surface has an even number of triangles, so a budget of 25 can be met
        // with 24 at best. The slack of two allows for that.
        EXPECT_GE(Hull.ConvexHull.TriangleCount(), Case.ExpectedMaxTriangles - 2) << "the budget is used";
        // The reduced hull's own vertices lie on or inside it: it stayed convex.
        std::vector<FVector3d> Own;
        for (const int32 VertexID : Hull.ConvexHull.VertexIndicesItr())
            Own.push_back(Hull.ConvexHull.GetVertex(VertexID));
        ExpectClosedConvexHullOf(Hull.ConvexHull, Own);
        // Its vertices are some of the sphere's.
        for (const FVector3d& P : Own)
            EXPECT_NEAR(P.Size(), 40.0, 1e-6);
    }
}
