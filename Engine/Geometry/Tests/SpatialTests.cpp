/*
 * Checks the bounding-box tree over a triangle mesh against exhaustive searches: nearest ray hit,
 * nearest point and box overlap must give the answers found by visiting each triangle. The meshes
 * are bumpy spheres built from fixed random seeds, and the distances come from the same ray and
 * point primitives the searches use, so a separate test pins the point-to-triangle distance to
 * hand-worked results. A tree answers for the mesh state it was built from, so editing the mesh
 * makes it refuse queries until it is rebuilt or the caller opts in. The last test repeats the
 * comparison on a mesh of over 100,000 triangles and across a rebuild.
 */
#include "Distance/DistPoint3Triangle3.h"
#include "Generators/SphereGenerator.h"
#include "Intersection/IntrRay3Triangle3.h"
#include "MeshTestUtil.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace UE::Geometry;

namespace
{
// A lumpy sphere with some triangles removed: gaps, many scales, stale ids in the id space.
FDynamicMesh3 MakeTestMesh()
{
    FSphereGenerator Sphere;
    Sphere.Radius = 50;
    Sphere.NumPhi = 40;
    Sphere.NumTheta = 60;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    std::mt19937 Random(99);
    std::uniform_real_distribution<double> Bump(-3.0, 3.0);
    for (int32_t Vid : Mesh.VertexIndicesItr()) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) + FVector3d(Bump(Random), Bump(Random), Bump(Random)));
    // The draws may repeat, so up to 200 triangles go. Their ids stay behind as gaps, which the
    // tree must skip when it gathers triangles.
    for (int32_t I = 0; I < 200; ++I) Mesh.RemoveTriangle(int32_t(Random() % uint32_t(Mesh.MaxTriangleID())));
    return Mesh;
}

// Returns the nearest hit no farther than MaxT. BestT shrinks with each hit and so acts as the
// limit for the rest; on a miss it stays at MaxT and BestTri at -1. On equal distances the later
// id wins, so a ray through a shared edge may name a different triangle than the tree does.
// Callers should therefore compare distances, not ids.
bool BruteForceRay(const FDynamicMesh3& Mesh, const FRay3d& Ray, double MaxT, double& BestT, int32_t& BestTri)
{
    BestT = MaxT;
    BestTri = -1;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        FIntrRay3Triangle3d Query(Ray, FTriangle3d(A, B, C));
        if (Query.Find() && Query.RayParameter <= BestT)
        {
            BestT = Query.RayParameter;
            BestTri = Tid;
        }
    }
    return BestTri >= 0;
}
} // namespace

TEST(DynamicMeshAABBTree3, RayHitsMatchBruteForce)
{
    const FDynamicMesh3 Mesh = MakeTestMesh();
    const FDynamicMeshAABBTree3 Tree(&Mesh);
    ASSERT_TRUE(Tree.IsValid());
    std::mt19937 Random(5);
    std::uniform_real_distribution<double> Coord(-80.0, 80.0);
    int32_t Hits = 0;
    for (int32_t I = 0; I < 400; ++I)
    {
        // Rays from outside aimed near the centre, and rays from inside the sphere.
        const FVector3d Origin = I % 4 == 0 ? FVector3d(Coord(Random), Coord(Random), Coord(Random)) * 0.2 : FVector3d(Coord(Random), Coord(Random), 120);
        const FVector3d Target(Coord(Random) * 0.5, Coord(Random) * 0.5, Coord(Random) * 0.5);
        const FRay3d Ray(Origin, Target - Origin);
        double ExpectedT, T;
        int32_t ExpectedTri, Tri;
        FVector3d Bary;
        const bool bExpected = BruteForceRay(Mesh, Ray, 1e30, ExpectedT, ExpectedTri);
        const bool bHit = Tree.FindNearestHitTriangle(Ray, T, Tri, Bary);
        ASSERT_EQ(bHit, bExpected) << I;
        // T, Tri and Bary are meaningful for a hit alone, so the checks below are skipped on a
        // miss.
        if (!bHit) continue;
        ++Hits;
        EXPECT_NEAR(T, ExpectedT, 1e-9) << I;
        // The barycentric point is the hit point.
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tri, A, B, C);
        EXPECT_TRUE((A * Bary.X + B * Bary.Y + C * Bary.Z).Equals(Ray.PointAt(T), 1e-8));
        // The short overload must agree with the full one on the very triangle, since both walk
        // the same tree.
        EXPECT_EQ(Tree.FindNearestHitTriangle(Ray), Tri);
        // A limit just short of the hit finds nothing nearer.
        EXPECT_EQ(Tree.FindNearestHitTriangle(Ray, IMeshSpatial::FQueryOptions(ExpectedT * 0.999)), FDynamicMeshAABBTree3::InvalidID);
        EXPECT_TRUE(Tree.TestAnyHitTriangle(Ray));
    }
    // Keeps the test from passing emptily: if most of the 400 rays missed, the comparisons above
    // would scarcely have run.
    EXPECT_GT(Hits, 300);
}

TEST(DynamicMeshAABBTree3, FilterSkipsTrianglesAndStaleTreesRefuse)
{
    FDynamicMesh3 Mesh = MakeTestMesh();
    FDynamicMeshAABBTree3 Tree(&Mesh);
    const FRay3d Ray(FVector3d(0, 0, 200), FVector3d(0, 0, -1));
    const int32_t First = Tree.FindNearestHitTriangle(Ray);
    ASSERT_GE(First, 0);
    // Filtering out the first triangle hit finds one behind it (the far side of the sphere, or a neighbour).
    IMeshSpatial::FQueryOptions Options;
    // The filter captures First by value and returns true for triangles that may be hit.
    Options.TriangleFilterF = [First](int32_t Tid) { return Tid != First; };
    const int32_t Second = Tree.FindNearestHitTriangle(Ray, Options);
    EXPECT_GE(Second, 0);
    EXPECT_NE(Second, First);

    // Any vertex edit advances the mesh's change stamp, which then differs from the one the tree
    // recorded when it was built. That alone makes the tree invalid, however small the move.
    Mesh.SetVertex(0, Mesh.GetVertex(0) + FVector3d(1, 0, 0));
    EXPECT_FALSE(Tree.IsValid());
    EXPECT_EQ(Tree.FindNearestHitTriangle(Ray), FDynamicMeshAABBTree3::InvalidID);
    IMeshSpatial::FQueryOptions Unsafe;
    Unsafe.bAllowUnsafeModifiedMeshQueries = true;
    // Opting in lets the old boxes be used. Vertex 0 moved by one unit, which does not change what
    // this ray hits, so the earlier answer is expected again.
    EXPECT_EQ(Tree.FindNearestHitTriangle(Ray, Unsafe), First);
    // Rebuilding records the current stamp, which makes plain queries valid again.
    Tree.Build();
    EXPECT_TRUE(Tree.IsValid());
    EXPECT_EQ(Tree.GetBuildChangeStamp(), Mesh.GetChangeStamp());

    // An empty mesh builds an empty tree that answers nothing.
    FDynamicMesh3 Empty;
    const FDynamicMeshAABBTree3 EmptyTree(&Empty);
    EXPECT_EQ(EmptyTree.FindNearestHitTriangle(Ray), FDynamicMeshAABBTree3::InvalidID);
    double DistSqr;
    EXPECT_EQ(EmptyTree.FindNearestTriangle(FVector3d::Zero(), DistSqr), FDynamicMeshAABBTree3::InvalidID);
}

TEST(DynamicMeshAABBTree3, NearestPointsMatchBruteForce)
{
    const FDynamicMesh3 Mesh = MakeTestMesh();
    const FDynamicMeshAABBTree3 Tree(&Mesh);
    std::mt19937 Random(11);
    std::uniform_real_distribution<double> Coord(-90.0, 90.0);
    for (int32_t I = 0; I < 200; ++I)
    {
        const FVector3d P(Coord(Random), Coord(Random), Coord(Random));
        double Expected = 1e300;
        for (int32_t Tid : Mesh.TriangleIndicesItr())
        {
            FVector3d A, B, C;
            Mesh.GetTriVertices(Tid, A, B, C);
            FDistPoint3Triangle3d Dist(P, FTriangle3d(A, B, C));
            Expected = std::min(Expected, Dist.GetSquared());
        }
        double DistSqr;
        const int32_t Tid = Tree.FindNearestTriangle(P, DistSqr);
        ASSERT_GE(Tid, 0);
        // The tolerance grows with the squared distance: for a point 100 away Expected is 10,000
        // and the allowed error about 0.001, while the added 1 keeps it from vanishing near the
        // surface.
        EXPECT_NEAR(DistSqr, Expected, 1e-7 * (1 + Expected)) << I;
        EXPECT_NEAR((Tree.FindNearestPoint(P) - P).SizeSquared(), Expected, 1e-7 * (1 + Expected));
        // Within a radius smaller than the true distance there is nothing.
        if (Expected > 1e-6)
        {
            // The query limit is a distance, not its square, hence the root. Points almost on the
            // surface are left out because one per cent of such a tiny distance could drown in
            // rounding.
            EXPECT_EQ(Tree.FindNearestTriangle(P, DistSqr, IMeshSpatial::FQueryOptions(std::sqrt(Expected) * 0.99)), FDynamicMeshAABBTree3::InvalidID);
        }
    }
}

TEST(DynamicMeshAABBTree3, BoxQueriesMatchBruteForce)
{
    const FDynamicMesh3 Mesh = MakeTestMesh();
    const FDynamicMeshAABBTree3 Tree(&Mesh);
    std::mt19937 Random(23);
    std::uniform_real_distribution<double> Coord(-60.0, 60.0);
    // From boxes that meet a few triangles to boxes that hold whole subtrees or the whole mesh.
    for (const double HalfSize : {0.5, 4.0, 15.0, 40.0, 200.0})
    {
        for (int32_t I = 0; I < 30; ++I)
        {
            const FVector3d Center(Coord(Random), Coord(Random), Coord(Random));
            const FAxisAlignedBox3d Box(Center - FVector3d(HalfSize, HalfSize, HalfSize), Center + FVector3d(HalfSize, HalfSize, HalfSize));
            // The reference compares the triangles' bounding boxes with the query box, so a
            // triangle whose box meets it counts even if the triangle itself passes by. The tree
            // query has to follow the same rule.
            const std::vector<int32_t> Expected = MeshTestUtil::TrianglesWhoseBoxesMeet(Mesh, Box);
            std::vector<int32_t> Found;
            Tree.FindTrianglesInBox(Box, Found);
            // The tree reports triangles in traversal order, so they are sorted before the lists
            // are compared.
            std::sort(Found.begin(), Found.end());
            EXPECT_EQ(Found, Expected) << "half size " << HalfSize << ", box " << I;
        }
    }
    // The list starts with leftover ids to show that a query which finds nothing still clears it
    // rather than appending to it.
    std::vector<int32_t> Found{1, 2};
    Tree.FindTrianglesInBox(FAxisAlignedBox3d::Empty(), Found);
    EXPECT_TRUE(Found.empty());
}

TEST(DistPoint3Triangle3, ClosestPointInEveryRegion)
{
    // A right triangle in the plane Z = 0 with legs of length 4, so the closest points can be
    // worked out by hand. For (3, 3, 0) the nearest point on the line x + y = 4 is (2, 2, 0), the
    // middle of edge BC.
    const FTriangle3d Tri(FVector3d(0, 0, 0), FVector3d(4, 0, 0), FVector3d(0, 4, 0));
    struct FCase
    {
        FVector3d Point, Closest;
    };
    const FCase Cases[] = {
        {{1, 1, 3}, {1, 1, 0}},   // face
        {{-2, -2, 0}, {0, 0, 0}}, // vertex A
        {{6, -1, 1}, {4, 0, 0}},  // vertex B
        {{-1, 7, 0}, {0, 4, 0}},  // vertex C
        {{2, -3, 0}, {2, 0, 0}},  // edge AB
        {{-3, 2, 0}, {0, 2, 0}},  // edge AC
        {{3, 3, 0}, {2, 2, 0}},   // edge BC
    };
    for (const FCase& C : Cases)
    {
        FDistPoint3Triangle3d Dist(C.Point, Tri);
        // Called for its side effect: it fills in ClosestTrianglePoint and TriangleBaryCoords,
        // which the next two lines read. The returned distance is not needed.
        Dist.GetSquared();
        EXPECT_TRUE(Dist.ClosestTrianglePoint.Equals(C.Closest, 1e-12)) << C.Point.ToString();
        // The barycentric coordinates must lead back to the same point, so both outputs describe
        // one result even when it lies on an edge or a vertex.
        EXPECT_TRUE(Tri.BarycentricPoint(Dist.TriangleBaryCoords).Equals(C.Closest, 1e-12));
    }
}

// A mesh big enough that the build splits its work across threads and collapses subtrees in parallel:
// every query must still agree with an exhaustive search, and rebuilding must give the same answers.
TEST(DynamicMeshAABBTree3, ParallelBuildMatchesBruteForce)
{
    FSphereGenerator Sphere;
    Sphere.Radius = 50;
    Sphere.NumPhi = 220;
    Sphere.NumTheta = 300;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Bump(-0.5, 0.5);
    for (int32_t Vid : Mesh.VertexIndicesItr()) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) + FVector3d(Bump(Random), Bump(Random), Bump(Random)));
    // The size is the point of this test, so it is asserted: on a smaller mesh the build might
    // never split its work.
    ASSERT_GT(Mesh.TriangleCount(), 100000);
    FDynamicMeshAABBTree3 Tree(&Mesh);
    ASSERT_EQ(Tree.GetTriangleCount(), Mesh.TriangleCount());

    std::uniform_real_distribution<double> Coord(-80.0, 80.0);
    std::vector<FRay3d> Rays;
    std::vector<int32_t> FirstHits;
    for (int32_t I = 0; I < 40; ++I)
    {
        const FVector3d Origin(Coord(Random), Coord(Random), 120);
        const FVector3d Target(Coord(Random) * 0.5, Coord(Random) * 0.5, Coord(Random) * 0.5);
        const FRay3d Ray(Origin, Target - Origin);
        double ExpectedT, T;
        int32_t ExpectedTri, Tri;
        const bool bExpected = BruteForceRay(Mesh, Ray, 1e30, ExpectedT, ExpectedTri);
        ASSERT_EQ(Tree.FindNearestHitTriangle(Ray, T, Tri), bExpected) << I;
        Rays.push_back(Ray);
        // Tri is stored on a miss as well, so the comparison after the rebuild also expects the
        // miss value written here to equal the id the short overload returns.
        FirstHits.push_back(Tri);
        if (bExpected)
        {
            EXPECT_NEAR(T, ExpectedT, 1e-9) << I;
        }

        const FVector3d P(Coord(Random), Coord(Random), Coord(Random));
        double ExpectedSqr = 1e300;
        for (int32_t Tid : Mesh.TriangleIndicesItr())
        {
            FVector3d A, B, C;
            Mesh.GetTriVertices(Tid, A, B, C);
            // Starts from a huge value and keeps the smallest squared distance, the same quantity
            // FindNearestTriangle writes to DistSqr.
            ExpectedSqr = std::min(ExpectedSqr, FDistPoint3Triangle3d(P, FTriangle3d(A, B, C)).GetSquared());
        }
        double DistSqr;
        ASSERT_GE(Tree.FindNearestTriangle(P, DistSqr), 0);
        EXPECT_NEAR(DistSqr, ExpectedSqr, 1e-7 * (1 + ExpectedSqr)) << I;
    }

    // Threads hand out node slots in whatever order they run; the answers must not depend on it.
    Tree.Build();
    // Compares triangle ids, not just distances, which is stricter than the check against the
    // exhaustive search: the rebuilt tree must settle on the very same triangle.
    for (size_t I = 0; I < Rays.size(); ++I) EXPECT_EQ(Tree.FindNearestHitTriangle(Rays[I]), FirstHits[I]) << I;
}
