// The fast winding number against the plain sum of triangle solid angles, on closed and open meshes,
// and the tree's validity rules.
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace UE::Geometry;

namespace
{
FDynamicMesh3 MakeSphere(double Radius, const FVector3d& Center, int32_t RemoveTriangles)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 48;
    Sphere.NumTheta = 64;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    for (int32_t Vid : Mesh.VertexIndicesItr()) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) + Center);
    // Removing a band of neighbouring triangles cuts one large hole.
    for (int32_t Tid = 0; Tid < RemoveTriangles; ++Tid) Mesh.RemoveTriangle(Tid);
    return Mesh;
}

// The definition: signed solid angles over 4 pi, with the mesh's outward normal (C - A) x (B - A),
// computed here from spherical excess (l'Huilier) rather than the closed form the tree uses.
double BruteForceWinding(const FDynamicMesh3& Mesh, const FVector3d& P)
{
    double Sum = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        const FVector3d Ua = (A - P).GetSafeNormal(), Ub = (B - P).GetSafeNormal(), Uc = (C - P).GetSafeNormal();
        const auto Arc = [](const FVector3d& X, const FVector3d& Y) { return std::atan2((X ^ Y).Length(), X | Y); };
        const double Sa = Arc(Ub, Uc), Sb = Arc(Uc, Ua), Sc = Arc(Ua, Ub), S = 0.5 * (Sa + Sb + Sc);
        const double T = std::tan(S / 2) * std::tan((S - Sa) / 2) * std::tan((S - Sb) / 2) * std::tan((S - Sc) / 2);
        const double Excess = 4.0 * std::atan(std::sqrt(std::max(0.0, T)));
        // Outward side faces away from P when P lies behind the triangle's outward normal.
        const double Side = ((C - A) ^ (B - A)) | (A - P);
        Sum += (Side > 0 ? Excess : -Excess);
    }
    return Sum / (4.0 * std::numbers::pi);
}
} // namespace

TEST(FastWindingTree, MatchesBruteForceInsideOutsideAndNearTheSurface)
{
    struct FCase
    {
        const char* Name;
        FVector3d Offset;        // from the sphere's centre, in radii
        int32_t RemoveTriangles; // 0: closed
        double Expected;         // NaN: only the brute force is known
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const FCase Cases[] = {
        {"closed centre", {0, 0, 0}, 0, 1.0},
        {"closed just inside", {0.97, 0.1, 0.05}, 0, 1.0},
        {"closed just outside", {1.03, 0.1, 0.05}, 0, 0.0},
        {"closed far", {9, -7, 4}, 0, 0.0},
        {"open centre", {0, 0, 0}, 300, NaN},
        {"open near the hole", {0.1, 0.05, 0.95}, 300, NaN},
        {"open outside the hole", {0.05, 0.0, 1.2}, 300, NaN},
        {"open just inside the wall", {0.0, -0.98, 0.1}, 300, NaN},
        {"open far", {-12, 3, 2}, 300, NaN},
    };
    // Far from the origin, so that the expansion's centring matters.
    const FVector3d Center(2.0e5, -1.0e5, 3.0e4);
    const double Radius = 40.0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FDynamicMesh3 Mesh = MakeSphere(Radius, Center, Case.RemoveTriangles);
        const FDynamicMeshAABBTree3 Tree(&Mesh);
        FFastWindingTree Winding(&Tree);
        ASSERT_TRUE(Winding.IsValid());
        const FVector3d P = Center + Case.Offset * Radius;
        const double Exact = BruteForceWinding(Mesh, P);
        EXPECT_NEAR(Winding.FastWindingNumber(P), Exact, 3e-3);
        EXPECT_EQ(Winding.IsInside(P), Exact > 0.5);
        // A wider near field converges on the exact value.
        Winding.FarFieldRatio = 8.0;
        EXPECT_NEAR(Winding.FastWindingNumber(P), Exact, 1e-4);
        if (!std::isnan(Case.Expected))
        {
            EXPECT_NEAR(Exact, Case.Expected, 1e-6);
        }
    }
}

TEST(FastWindingTree, BatchQueryAgreesAndRebuildsAreNoticed)
{
    FDynamicMesh3 Mesh = MakeSphere(10.0, FVector3d(1, 2, 3), 40);
    FDynamicMeshAABBTree3 Tree(&Mesh);
    FFastWindingTree Winding(&Tree);
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Coordinate(-25.0, 25.0);
    std::vector<FVector3d> Points(2000);
    for (FVector3d& P : Points) P = FVector3d(Coordinate(Random), Coordinate(Random), Coordinate(Random));
    std::vector<double> Batch;
    Winding.FastWindingNumbers(Points, Batch);
    ASSERT_EQ(Batch.size(), Points.size());
    for (size_t I = 0; I < Points.size(); I += 97) EXPECT_EQ(Batch[I], Winding.FastWindingNumber(Points[I]));

    // A stale or rebuilt AABB tree invalidates the winding tree until it is built again.
    Mesh.SetVertex(0, Mesh.GetVertex(0) + FVector3d(0.5, 0, 0));
    EXPECT_FALSE(Winding.IsValid());
    Tree.Build();
    EXPECT_FALSE(Winding.IsValid());
    EXPECT_EQ(Winding.FastWindingNumber(FVector3d(1, 2, 3)), 0.0);
    Winding.Build();
    EXPECT_TRUE(Winding.IsValid());
    EXPECT_TRUE(std::isnan(Winding.FastWindingNumber(FVector3d(std::numeric_limits<double>::infinity(), 0, 0))));

    const FDynamicMesh3 Empty;
    const FDynamicMeshAABBTree3 EmptyTree(&Empty);
    const FFastWindingTree EmptyWinding(&EmptyTree);
    EXPECT_EQ(EmptyWinding.FastWindingNumber(FVector3d(0, 0, 0)), 0.0);
}
