// Cut, transforms, normals and the spatial queries of a generated mesh, on spheres and boxes whose
// answers are known in closed form; the caches follow every edit.
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace UE::Geometry;

namespace
{
// The flat faces between the vertices lie slightly inside the true radius, by less than half a
// unit at this tessellation. That is why the distance checks below allow 0.5.
UGeneratedMesh* MakeSphere(double Radius = 50.0)
{
    UGeneratedMesh* Generated = NewObject<UGeneratedMesh>(GetTransientPackage());
    Generated->AppendSphere(float(Radius), 32, 24);
    return Generated;
}

TEST(GeneratedMeshEdits, PlaneCutKeepsTheSideAwayFromTheNormalUnlessFlipped)
{
    for (const bool bFlip : {false, true})
    {
        UGeneratedMesh* Sphere = MakeSphere();
        // The normal has length 7 to show that only its direction counts.
        Sphere->CutWithPlane(FVector(0, 0, 0), FVector(0, 0, 7), true, bFlip);
        const FAxisAlignedBox3d Bounds = Sphere->GetMesh().GetBounds();
        // Unflipped, the half towards +Z goes: the top is cut to 0 and the lower pole stays at
        // -50. Flipped, the lower half goes and the box runs from 0 to 50.
        EXPECT_NEAR(bFlip ? Bounds.Min.Z : Bounds.Max.Z, 0.0, 1e-9);
        EXPECT_NEAR(bFlip ? Bounds.Max.Z : Bounds.Min.Z, bFlip ? 50.0 : -50.0, 1e-6);
        EXPECT_TRUE(Sphere->GetMesh().IsClosed()) << "the opening is filled";
    }
}

TEST(GeneratedMeshEdits, TransformsMoveVerticesAsTheirClosedFormsSay)
{
    struct FCase
    {
        const char* Name;
        std::function<void(UGeneratedMesh&)> Apply;
        FVector From, To;
    };
    // The cases with a centre work on the offset from it. For the yaw, 200 - 100 = 100 along X
    // turns into 100 along Y, giving (100, 100, 0). For the scale, X becomes 100 + 100 * 2 = 300
    // and Y becomes 10 * 3 = 30.
    const FCase Cases[] = {
        {"translate", [](UGeneratedMesh& M) { M.Translate(FVector(1, 2, 3)); }, {200, 0, 0}, {201, 2, 3}},
        {"yaw about a point", [](UGeneratedMesh& M) { M.Rotate(FRotator(0, 90, 0), FVector(100, 0, 0)); }, {200, 0, 0}, {100, 100, 0}},
        {"scale about a point", [](UGeneratedMesh& M) { M.Scale(FVector(2, 3, 1), FVector(100, 0, 0)); }, {200, 10, 0}, {300, 30, 0}},
        {"uniform scale", [](UGeneratedMesh& M) { M.ScaleUniform(0.5f, FVector(0, 0, 0)); }, {200, 10, 4}, {100, 5, 2}},
        {"transform", [](UGeneratedMesh& M) { M.Transform(FTransform(FVector(0, 0, 10))); }, {200, 0, 0}, {200, 0, 10}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UGeneratedMesh* Generated = NewObject<UGeneratedMesh>(GetTransientPackage());
        Generated->EditMeshInPlace([&](FDynamicMesh3& Mesh) {
            // The declarators are evaluated in order, so the vertex at From gets id 0, the one
            // read back after the edit. The other two just complete a proper triangle.
            const int32 A = Mesh.AppendVertex(Case.From), B = Mesh.AppendVertex(Case.From + FVector(0, 1, 0)),
                        C = Mesh.AppendVertex(Case.From + FVector(0, 0, 1));
            Mesh.AppendTriangle(A, B, C);
        });
        Case.Apply(*Generated);
        const FVector Moved = Generated->GetMesh().GetVertex(0);
        EXPECT_NEAR((Moved - Case.To).Size(), 0.0, 1e-9) << Moved.X << " " << Moved.Y << " " << Moved.Z;
    }
}

TEST(GeneratedMeshEdits, NormalModesGiveFacetedSharedOrCreaseSplitNormals)
{
    UGeneratedMesh* Box = NewObject<UGeneratedMesh>(GetTransientPackage());
    Box->AppendAxisBox(FVector(0, 0, 0), FVector(1, 1, 1), 0, 0, 0);
    // Looks the overlay up again on each call, so every count is for the normals as last set.
    const auto ElementCount = [&]() { return Box->GetMesh().Attributes()->PrimaryNormals()->ElementCount(); };
    Box->SetToVertexNormals();
    // Shared normals: one element for each of the 8 corners.
    EXPECT_EQ(ElementCount(), 8);
    Box->SetToFaceNormals();
    EXPECT_EQ(ElementCount(), 3 * Box->GetMesh().TriangleCount());
    // Faces of a box meet at 90 degrees. That is above 45, so each edge splits and 8 corners * 3
    // faces = 24 elements; it is below the 100 used next, so nothing splits and 8 remain.
    Box->SetToAngleThresholdNormals(45.0f);
    EXPECT_EQ(ElementCount(), 24) << "every box corner splits into its three faces";
    Box->SetToAngleThresholdNormals(100.0f);
    EXPECT_EQ(ElementCount(), 8);
}

TEST(GeneratedMeshEdits, QueriesAnswerForTheCurrentMeshAfterEveryEdit)
{
    UGeneratedMesh* Sphere = MakeSphere();
    EXPECT_TRUE(Sphere->ContainsPoint(FVector(0, 0, 0), 0.5f));
    EXPECT_FALSE(Sphere->ContainsPoint(FVector(80, 0, 0), 0.5f));
    FVector Nearest, Bary;
    // Neither a valid id nor the -1 of a miss, so the check below shows that the query wrote it.
    int32 Triangle = -2;
    const float Distance = Sphere->DistanceToPoint(FVector(100, 0, 0), Nearest, Triangle, Bary);
    // The point is 100 from the centre and the surface 50, which leaves 50.
    EXPECT_NEAR(Distance, 50.0, 0.5);
    EXPECT_GE(Triangle, 0);
    EXPECT_NEAR(Bary.X + Bary.Y + Bary.Z, 1.0, 1e-9);
    EXPECT_NEAR(Sphere->NearestPoint(FVector(0, 0, 100)).Z, 50.0, 0.5);

    // The caches are dropped by the move, so the answers follow the sphere.
    Sphere->Translate(FVector(200, 0, 0));
    // Checked ahead of the next query, since a query may fill the caches again.
    EXPECT_FALSE(Sphere->HasSpatialCaches());
    EXPECT_FALSE(Sphere->ContainsPoint(FVector(0, 0, 0), 0.5f));
    EXPECT_TRUE(Sphere->ContainsPoint(FVector(200, 0, 0), 0.5f));

    FVector Hit(7, 7, 7), HitBary(7, 7, 7);
    float HitDistance = -1.0f;
    // The ray direction has length 5, but the distance is in world units: 200 - 50 = 150, not 150
    // / 5 = 30. The final 0 stands for no distance limit.
    ASSERT_TRUE(Sphere->IntersectRay(FVector(0, 0, 0), FVector(5, 0, 0), Hit, HitDistance, Triangle, HitBary, 0.0f));
    EXPECT_NEAR(HitDistance, 150.0, 0.5);
    EXPECT_NEAR(Hit.X, 150.0, 0.5);
    // The surface is still 150 away, so a limit of 100 makes this a miss. The triangle id is the
    // one output that changes, to -1.
    EXPECT_FALSE(Sphere->IntersectRay(FVector(0, 0, 0), FVector(1, 0, 0), Hit, HitDistance, Triangle, HitBary, 100.0f));
    EXPECT_EQ(Triangle, -1);
    EXPECT_NEAR(Hit.X, 150.0, 0.5) << "a miss leaves the outputs alone";
}

TEST(GeneratedMeshEdits, QueriesOnAnEmptyMeshAnswerWithoutFailing)
{
    UGeneratedMesh* Empty = NewObject<UGeneratedMesh>(GetTransientPackage());
    FVector Nearest, Bary, Hit;
    // Starts at a plausible id, so the -1 below must come from the query.
    int32 Triangle = 5;
    float HitDistance = 0.0f;
    EXPECT_FALSE(Empty->ContainsPoint(FVector(0, 0, 0), 0.5f));
    // With no surface to measure to, the distance is the largest float, and the nearest point is
    // the query point itself.
    EXPECT_EQ(Empty->DistanceToPoint(FVector(1, 2, 3), Nearest, Triangle, Bary), std::numeric_limits<float>::max());
    EXPECT_EQ(Triangle, -1);
    EXPECT_EQ(Nearest, FVector(1, 2, 3));
    EXPECT_EQ(Empty->NearestPoint(FVector(1, 2, 3)), FVector(1, 2, 3));
    EXPECT_FALSE(Empty->IntersectRay(FVector(0, 0, 0), FVector(1, 0, 0), Hit, HitDistance, Triangle, Bary, 0.0f));
}

TEST(GeneratedMeshEdits, MakeDuplicateCopiesTheOtherMeshAndKeepsItsOwnTransform)
{
    UGeneratedMesh* Source = MakeSphere();
    UGeneratedMesh* Copy = NewObject<UGeneratedMesh>(GetTransientPackage());
    // Set before the copy, so that a duplicate which also took over the source's transform would
    // be noticed.
    Copy->SetAppendTransform(FTransform(FVector(5, 0, 0)));
    Copy->MakeDuplicate(Source);
    EXPECT_EQ(Copy->GetMesh().TriangleCount(), Source->GetMesh().TriangleCount());
    EXPECT_TRUE(Copy->GetAppendTransform().Equals(FTransform(FVector(5, 0, 0))));
    // Null and the mesh itself are both accepted as sources and change nothing. Clearing the
    // target before reading the source would empty it in the second call, and the triangle count
    // would no longer match.
    Copy->MakeDuplicate(nullptr);
    Copy->MakeDuplicate(Copy);
    EXPECT_EQ(Copy->GetMesh().TriangleCount(), Source->GetMesh().TriangleCount());
}
}
