// A refitted AABB tree against an exhaustive search and a fresh build of the same mesh, after each kind
// of edit a refit must take (corners nudged, a patch moved far past its leaves, a patch split finer,
// ids freed and taken again far away by a dense cluster, triangles removed, everything removed), applied one after the
// other so that later refits meet the leaves and nodes earlier ones made. Twin meshes given the same
// edits show the refitted tree does not depend on the threads.

#include "Spatial/DynamicMeshAABBTree3.h"

#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace UE::Geometry;

namespace
{
// Two copies of a sphere mesh go through the same chain of edits, and after each one both trees
// are refitted from the list of touched triangle ids and queried. The local edits aim at different
// axis points at this radius, about 71 or more apart, so their patches do not overlap. Meshes and
// trees carry over from case to case, and the twins stay comparable only while both draw the same
// random numbers in the same order.
constexpr double SphereRadius = 50.0;

FVector3d Centroid(const FDynamicMesh3& Mesh, int32_t TriangleID)
{
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    return (A + B + C) / 3.0;
}

// Collects the ids up front, so that callers can remove triangles without changing the mesh they
// are iterating over.
std::vector<int32_t> TrianglesNear(const FDynamicMesh3& Mesh, const FVector3d& Point, double Radius)
{
    std::vector<int32_t> Near;
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
        if (FVector3d::Distance(Centroid(Mesh, TriangleID), Point) < Radius) Near.push_back(TriangleID);
    return Near;
}

// Moves the vertices near Point by Offset(vertex) and lists every triangle at them.
std::vector<int32_t> MoveVertices(FDynamicMesh3& Mesh, const FVector3d& Point, double Radius, const std::function<FVector3d(const FVector3d&)>& Offset)
{
    std::vector<int32_t> Changed;
    for (int32_t VertexID : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(VertexID);
        if (FVector3d::Distance(P, Point) >= Radius) continue;
        Mesh.SetVertex(VertexID, P + Offset(P));
        // A triangle is listed once for each moved corner, so up to three times: Refit is given
        // repeated ids.
        Mesh.EnumerateVertexTriangles(VertexID, [&](int32_t TriangleID) { Changed.push_back(TriangleID); });
    }
    return Changed;
}

using FEdit = std::function<std::vector<int32_t>(FDynamicMesh3&, std::mt19937&)>;

// Apply edits the mesh in place and returns the ids of the triangles it moved, removed or made.
// The list may repeat ids and may hold ids that are no longer live.
struct FEditCase
{
    const char* Name;
    FEdit Apply;
};

const FEditCase EditCases[] = {
    {"corners nudged within their leaves",
     [](FDynamicMesh3& Mesh, std::mt19937& Random) {
         std::uniform_real_distribution<double> Nudge(-0.05, 0.05);
         // Each coordinate changes by at most 0.05, so a vertex moves less than 0.09.
         return MoveVertices(Mesh, FVector3d(0, 0, SphereRadius), 20.0, [&](const FVector3d&) { return FVector3d(Nudge(Random), Nudge(Random), Nudge(Random)); });
     }},
    {"a patch raised far past its leaves",
     [](FDynamicMesh3& Mesh, std::mt19937&) {
         // Pushes vertices outward along their own direction, from radius 50 to 75, which
         // stretches the triangles at the rim of the patch.
         return MoveVertices(Mesh, FVector3d(SphereRadius, 0, 0), 15.0, [](const FVector3d& P) { return P.GetSafeNormal() * 25.0; });
     }},
    {"a patch split finer (ids freed and taken again)",
     [](FDynamicMesh3& Mesh, std::mt19937&) {
         std::vector<int32_t> Changed = TrianglesNear(Mesh, FVector3d(0, SphereRadius, 0), 12.0);
         // The count is taken before the loop because the loop appends the new ids to the same
         // list; without it the new parts would be split in turn.
         const size_t Removed = Changed.size();
         for (size_t I = 0; I < Removed; ++I)
         {
             // The corners and the centroid are read while the triangle is still live. The parts
             // reuse those corners, so the vertices have to survive the removal.
             const FIndex3i T = Mesh.GetTriangle(Changed[I]);
             const int32_t Middle = Mesh.AppendVertex(Centroid(Mesh, Changed[I]));
             Mesh.RemoveTriangle(Changed[I], false);
             // Each part keeps the winding of T, and together they cover it: one triangle becomes
             // three.
             for (const FIndex3i& Part : {FIndex3i(T.A, T.B, Middle), FIndex3i(T.B, T.C, Middle), FIndex3i(T.C, T.A, Middle)})
                 Changed.push_back(Mesh.AppendTriangle(Part));
         }
         return Changed;
     }},
    {"ids freed in one place and taken by a dense cluster far away",
     [](FDynamicMesh3& Mesh, std::mt19937& Random) {
         std::uniform_real_distribution<double> Jitter(-0.3, 0.3);
         std::vector<int32_t> Changed = TrianglesNear(Mesh, FVector3d(0, -SphereRadius, 0), 10.0);
         for (int32_t TriangleID : Changed) Mesh.RemoveTriangle(TriangleID);
         for (int32_t I = 0; I < 300; ++I)
         {
             // The cluster sits just outside the sphere near z = -51, about 71 from the patch
             // removed at y = -50. A freed id that is taken again here belongs in a quite
             // different part of the tree.
             const FVector3d Base(Jitter(Random), Jitter(Random), -SphereRadius - 1.0 + Jitter(Random));
             const int32_t A = Mesh.AppendVertex(Base), B = Mesh.AppendVertex(Base + FVector3d(0.05, 0, 0)), C = Mesh.AppendVertex(Base + FVector3d(0, 0.05, 0.01));
             Changed.push_back(Mesh.AppendTriangle(A, B, C));
         }
         return Changed;
     }},
    {"triangles removed",
     [](FDynamicMesh3& Mesh, std::mt19937&) {
         // With nothing appended, the list holds only dead ids, which the refit has to drop.
         const std::vector<int32_t> Changed = TrianglesNear(Mesh, FVector3d(-SphereRadius, 0, 0), 15.0);
         for (int32_t TriangleID : Changed) Mesh.RemoveTriangle(TriangleID);
         return Changed;
     }},
    {"everything removed, then a few made",
     [](FDynamicMesh3& Mesh, std::mt19937&) {
         std::vector<int32_t> Changed;
         // The ids are copied first because the next loop empties the mesh.
         for (int32_t TriangleID : Mesh.TriangleIndicesItr()) Changed.push_back(TriangleID);
         for (int32_t TriangleID : Changed) Mesh.RemoveTriangle(TriangleID);
         for (int32_t I = 0; I < 3; ++I)
         {
             const FVector3d Base(10.0 * I, 0, 0);
             Changed.push_back(Mesh.AppendTriangle(Mesh.AppendVertex(Base), Mesh.AppendVertex(Base + FVector3d(1, 0, 0)), Mesh.AppendVertex(Base + FVector3d(0, 1, 0))));
         }
         return Changed;
     }},
};

// Every query of the refitted tree against the exhaustive answer (boxes) or a fresh build (rays and
// nearest points, whose exact parameters and distances must agree to the bit); its twin must list
// box results in the same order.
void ExpectAnswersOfAFreshBuild(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FDynamicMeshAABBTree3& Twin)
{
    // A failed ASSERT leaves only this function; the test goes on to the next edit.
    ASSERT_TRUE(Tree.IsValid());
    EXPECT_EQ(Tree.GetTriangleCount(), Mesh.TriangleCount());
    const FDynamicMeshAABBTree3 Fresh(&Mesh);
    std::mt19937 Random(11);
    std::uniform_real_distribution<double> Coord(-90.0, 90.0);
    // Centers lie within 90 of the origin on each axis, so a box of half size 300 spans at least
    // -210 to 210 and takes in the whole mesh, while the smallest boxes often meet few triangles
    // or none.
    for (const double HalfSize : {1.0, 6.0, 25.0, 300.0})
    {
        for (int32_t I = 0; I < 25; ++I)
        {
            const FVector3d Center(Coord(Random), Coord(Random), Coord(Random));
            const FAxisAlignedBox3d Box(Center - FVector3d(HalfSize, HalfSize, HalfSize), Center + FVector3d(HalfSize, HalfSize, HalfSize));
            std::vector<int32_t> Found, TwinFound;
            Tree.FindTrianglesInBox(Box, Found);
            Twin.FindTrianglesInBox(Box, TwinFound);
            // Compared before sorting, since the order of the results is part of what the twins
            // must share. The exhaustive list knows nothing of tree order, so Found is sorted for
            // that check.
            EXPECT_EQ(Found, TwinFound) << "half size " << HalfSize << ", box " << I;
            std::sort(Found.begin(), Found.end());
            EXPECT_EQ(Found, MeshTestUtil::TrianglesWhoseBoxesMeet(Mesh, Box)) << "half size " << HalfSize << ", box " << I;
        }
    }
    for (int32_t I = 0; I < 60; ++I)
    {
        // Origins alternate between z = -150 and 150, outside the mesh, and the rays aim at points
        // within 45 of the center on each axis, so some hit and some may miss.
        const FVector3d Origin(Coord(Random), Coord(Random), I % 2 ? 150.0 : -150.0);
        const FRay3d Ray(Origin, FVector3d(Coord(Random), Coord(Random), Coord(Random)) * 0.5 - Origin);
        double T = 0, FreshT = 0;
        int32_t Hit = -1, FreshHit = -1;
        const bool bHit = Tree.FindNearestHitTriangle(Ray, T, Hit);
        ASSERT_EQ(bHit, Fresh.FindNearestHitTriangle(Ray, FreshT, FreshHit)) << "ray " << I;
        if (bHit)
        {
            // Only the parameter is compared, not the triangle: a ray through a shared edge meets
            // two triangles at the same T, and either is a right answer.
            EXPECT_EQ(T, FreshT) << "ray " << I;
        }

        const FVector3d P(Coord(Random), Coord(Random), Coord(Random));
        double DistSqr = 0, FreshDistSqr = 0;
        // Checks only that both trees find something or neither does, since triangles sharing an
        // edge or corner can be equally near; the distance is then compared exactly.
        EXPECT_EQ(Tree.FindNearestTriangle(P, DistSqr) >= 0, Fresh.FindNearestTriangle(P, FreshDistSqr) >= 0) << "point " << I;
        EXPECT_EQ(DistSqr, FreshDistSqr) << "point " << I;
    }
}
} // namespace

TEST(DynamicMeshAABBTree3Refit, ARefittedTreeAnswersAsAFreshBuildAfterEachKindOfEdit)
{
    FSphereGenerator Sphere;
    Sphere.Radius = SphereRadius;
    Sphere.NumPhi = 100;
    Sphere.NumTheta = 120;
    FDynamicMesh3 Mesh(&Sphere.Generate()), TwinMesh = Mesh;
    FDynamicMeshAABBTree3 Tree(&Mesh), Twin(&TwinMesh);
    // Equal seeds give both meshes the same offsets and jitter.
    std::mt19937 Random(3), TwinRandom(3);
    for (const FEditCase& Case : EditCases)
    {
        SCOPED_TRACE(Case.Name);
        const std::vector<int32_t> Changed = Case.Apply(Mesh, Random);
        Case.Apply(TwinMesh, TwinRandom);
        // Guards against an edit that touches nothing, after which the refit would be checked on
        // an unchanged mesh.
        ASSERT_FALSE(Changed.empty());
        Tree.Refit(Changed);
        // The list from the first mesh serves the twin too, because equal edits on equal meshes
        // hand out equal ids.
        Twin.Refit(Changed);
        ExpectAnswersOfAFreshBuild(Mesh, Tree, Twin);
    }
}
