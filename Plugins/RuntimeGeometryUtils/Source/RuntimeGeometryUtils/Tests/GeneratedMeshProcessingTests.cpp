// Booleans, mirror, simplification and solidification of generated meshes and of dynamic-mesh actors,
// against volumes and counts known in closed form; a failing operation keeps the mesh.
#include "DynamicSDMCActor.h"
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/World.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace UE::Geometry;

namespace
{
// Sums the signed volumes of the tetrahedra between the origin and each triangle; A.(BxC) is six
// times one of them. The parts outside the surface cancel, so the result holds only for a closed,
// consistently oriented mesh. Taking the absolute value at the end, not per triangle, keeps that
// cancelling and makes the winding direction irrelevant. A 2 x 2 x 1 box sums to 24 or -24 and
// gives 4.
double Volume(const FDynamicMesh3& Mesh)
{
    double Sum = 0.0;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        Sum += A.Dot(B.Cross(C));
    }
    return std::abs(Sum) / 6.0;
}

UGeneratedMesh* MakeBox(const FVector& Min, const FVector& Max)
{
    UGeneratedMesh* Box = NewObject<UGeneratedMesh>(GetTransientPackage());
    Box->AppendAxisBox(Min, Max, 2, 2, 2);
    return Box;
}

TEST(GeneratedMeshProcessing, BooleansOfBoxesHaveTheVolumesOfTheirOverlap)
{
    struct FCase
    {
        EGeneratedMeshBooleanOperation Operation;
        double ExpectedVolume;
    };
    // Two unit-height 2 x 2 slabs overlapping in a 1 x 2 x 1 block.
    const FCase Cases[] = {{EGeneratedMeshBooleanOperation::Union, 6.0},
                           {EGeneratedMeshBooleanOperation::Subtraction, 2.0},
                           {EGeneratedMeshBooleanOperation::Intersection, 2.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(Case.Operation));
        UGeneratedMesh* First = MakeBox(FVector(0, 0, 0), FVector(2, 2, 1));
        UGeneratedMesh* Second = MakeBox(FVector(0, 0, 0), FVector(2, 2, 1));
        // Each slab has volume 4 and the shift by 1 leaves an overlap of 2. The union is 4 + 4 - 2
        // = 6, the subtraction 4 - 2 = 2, and the intersection 2. First receives the result, so
        // every case needs new boxes.
        First->BooleanWithTransformed(Second, FTransform(FVector(1, 0, 0)), Case.Operation);
        EXPECT_NEAR(Volume(First->GetMesh()), Case.ExpectedVolume, 1e-6);
        EXPECT_TRUE(First->GetMesh().IsClosed());
        EXPECT_NEAR(Volume(Second->GetMesh()), 4.0, 1e-9) << "the other mesh is not changed";
    }
    UGeneratedMesh* Box = MakeBox(FVector(0, 0, 0), FVector(1, 1, 1));
    EXPECT_EQ(Box->BooleanWith(nullptr, EGeneratedMeshBooleanOperation::Union), Box);
    EXPECT_NEAR(Volume(Box->GetMesh()), 1.0, 1e-9);
}

TEST(GeneratedMeshProcessing, ABooleanThatFailsKeepsTheMesh)
{
    UGeneratedMesh* Box = MakeBox(FVector(0, 0, 0), FVector(1, 1, 1));
    UGeneratedMesh* Broken = MakeBox(FVector(0, 0, 0), FVector(1, 1, 1));
    // One NaN coordinate is enough to make the input unusable for the boolean, while Box itself
    // stays valid and must come through unchanged.
    Broken->EditMeshInPlace([](FDynamicMesh3& Mesh) { Mesh.SetVertex(0, FVector3d(std::nan(""), 0, 0)); });
    const int32 Triangles = Box->GetMesh().TriangleCount();
    Box->BooleanWith(Broken, EGeneratedMeshBooleanOperation::Union);
    EXPECT_EQ(Box->GetMesh().TriangleCount(), Triangles);
    EXPECT_NEAR(Volume(Box->GetMesh()), 1.0, 1e-9);
}

TEST(GeneratedMeshProcessing, SphereBooleansMatchTheLensAtEverySize)
{
    // Two spheres a radius and a bit apart, in metres, units and millimetres: each result is closed and
    // within the volume the tessellation leaves out of the closed form.
    constexpr double Pi = 3.14159265358979323846;
    // The radii span four orders of magnitude, so a fixed distance tolerance that suits one size
    // would show up as an open or wrong result at another.
    for (const double R : {100.0, 1.0, 0.01})
    {
        SCOPED_TRACE("radius " + std::to_string(R));
        const double D = 0.6 * R, Ball = 4.0 / 3.0 * Pi * R * R * R;
        // The common part of two balls of radius R whose centres are D apart. With D = 0.6 R it is
        // Pi * 4.6 * 1.96 / 12, about 2.36 R^3, against about 4.19 R^3 for one ball; the union
        // then comes to about 6.02 R^3 and the subtraction to about 1.83 R^3.
        const double Lens = Pi * (4 * R + D) * (2 * R - D) * (2 * R - D) / 12;
        struct FCase
        {
            EGeneratedMeshBooleanOperation Operation;
            double Expected;
        };
        for (const FCase& Case : {FCase{EGeneratedMeshBooleanOperation::Union, 2 * Ball - Lens},
                                  FCase{EGeneratedMeshBooleanOperation::Subtraction, Ball - Lens},
                                  FCase{EGeneratedMeshBooleanOperation::Intersection, Lens}})
        {
            UGeneratedMesh* First = NewObject<UGeneratedMesh>(GetTransientPackage());
            First->AppendSphere(float(R), 256, 128);
            UGeneratedMesh* Second = NewObject<UGeneratedMesh>(GetTransientPackage());
            Second->AppendSphere(float(R), 256, 128);
            // The flat triangles lie inside the true sphere, so each mesh lacks a little volume.
            // Two such inputs can shift any of the three results by at most the sum of both gaps.
            // This must be measured before the boolean, which overwrites First.
            const double Deficit = 2 * (Ball - Volume(First->GetMesh()));
            First->BooleanWithTransformed(Second, FTransform(FVector(D, 0, 0)), Case.Operation);
            EXPECT_TRUE(First->GetMesh().IsClosed());
            // The second term grows with the expected volume, so rounding gets the same relative
            // room at radius 100 and at 0.01.
            EXPECT_NEAR(Volume(First->GetMesh()), Case.Expected, Deficit + 1e-6 * Case.Expected);
        }
    }
}

TEST(GeneratedMeshProcessing, ABooleanWithoutAClosedResultKeepsTheMesh)
{
    // Closed boxes that share one edge only: their union has no closed manifold form.
    UGeneratedMesh* Box = MakeBox(FVector(0, 0, 0), FVector(1, 1, 1));
    // The boxes meet only along the line x = 1, y = 1. In a union that edge would belong to four
    // faces, two from each box, which a manifold edge cannot have.
    UGeneratedMesh* Touching = MakeBox(FVector(1, 1, 0), FVector(2, 2, 1));
    const int32 Triangles = Box->GetMesh().TriangleCount();
    Box->BooleanWith(Touching, EGeneratedMeshBooleanOperation::Union);
    EXPECT_EQ(Box->GetMesh().TriangleCount(), Triangles);
    EXPECT_NEAR(Volume(Box->GetMesh()), 1.0, 1e-9);
}

TEST(GeneratedMeshProcessing, MirrorMakesTheMeshSymmetricAboutThePlane)
{
    UGeneratedMesh* Sphere = NewObject<UGeneratedMesh>(GetTransientPackage());
    Sphere->SetAppendTransform(FTransform(FVector(10, 0, 0)));
    Sphere->AppendSphere(30.0f, 24, 16);
    // The normal has length 2, so the mirror must also work with one that is not unit length. The
    // sphere spans -20 to 40 in X; the side kept is the negative one, whose reflection reaches 20.
    // Had the other side been kept, the maximum would be 40.
    Sphere->Mirror(FVector(0, 0, 0), FVector(2, 0, 0), true);
    const FAxisAlignedBox3d Bounds = Sphere->GetMesh().GetBounds();
    EXPECT_NEAR(Bounds.Min.X, -Bounds.Max.X, 1e-6);
    EXPECT_NEAR(Bounds.Max.X, 20.0, 0.5) << "the part beyond the plane was replaced by the reflection";
    EXPECT_TRUE(Sphere->GetMesh().IsClosed());
}

TEST(GeneratedMeshProcessing, SimplificationAimsAtItsTargetAndRebuildsDiscardedAttributes)
{
    UGeneratedMesh* Sphere = NewObject<UGeneratedMesh>(GetTransientPackage());
    Sphere->AppendSphere(50.0f, 64, 48);
    Sphere->SimplifyMeshToTriCount(500, false);
    // The two bounds together require the target to be met without falling far below it; the
    // sphere starts with several thousand triangles.
    EXPECT_LE(Sphere->GetMesh().TriangleCount(), 500);
    EXPECT_GT(Sphere->GetMesh().TriangleCount(), 400);

    UGeneratedMesh* Small = NewObject<UGeneratedMesh>(GetTransientPackage());
    Small->AppendSphere(50.0f, 8, 6);
    const int32 Triangles = Small->GetMesh().TriangleCount();
    // The target lies above the present count, so no triangle may go, yet the attributes must
    // still be rebuilt.
    Small->SimplifyMeshToTriCount(Triangles + 10, true);
    EXPECT_EQ(Small->GetMesh().TriangleCount(), Triangles);
    // Stops before Attributes() is dereferenced below if the mesh has none.
    ASSERT_TRUE(Small->GetMesh().HasAttributes());
    // One normal element per vertex means that the rebuilt normals are shared by the triangles
    // around a vertex, not split at edges.
    EXPECT_EQ(Small->GetMesh().Attributes()->PrimaryNormals()->ElementCount(), Small->GetMesh().VertexCount());
}

TEST(GeneratedMeshProcessing, SolidifyClosesAnOpenMeshAndClampsItsResolution)
{
    UGeneratedMesh* Cup = NewObject<UGeneratedMesh>(GetTransientPackage());
    Cup->AppendSphere(50.0f, 32, 24);
    Cup->CutWithPlane(FVector(0, 0, 30), FVector(0, 0, 1), false, false);
    // The cut must leave a hole, otherwise the closed result after solidifying would prove
    // nothing.
    ASSERT_FALSE(Cup->GetMesh().IsClosed());
    Cup->SolidifyMesh(64, 0.5f);
    EXPECT_TRUE(Cup->GetMesh().IsClosed());
    EXPECT_GT(Cup->GetMesh().TriangleCount(), 0);

    UGeneratedMesh* Coarse = NewObject<UGeneratedMesh>(GetTransientPackage());
    Coarse->AppendSphere(50.0f, 16, 12);
    Coarse->SolidifyMesh(0, 0.5f);  // a resolution of nothing is raised to the smallest one
    EXPECT_TRUE(Coarse->GetMesh().IsClosed());
}

// Gives each test its own world to spawn actors in. The world is held by a plain pointer that
// garbage collection does not see, so it is rooted for the length of the test.
class DynamicMeshActorProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(FName("DynamicMeshActorProcessingTest"));
        World->AddToRoot();
    }
    void TearDown() override
    {
        // The actors go while their world is still rooted; only then is the world released and
        // marked for collection.
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
    }
    UWorld* World = nullptr;
};

TEST_F(DynamicMeshActorProcessingTest, ActorsCombineInWorldSpaceAndSimplifyOnlyDownwards)
{
    auto* First = World->SpawnActor<ADynamicSDMCActor>();
    auto* Second = World->SpawnActor<ADynamicSDMCActor>();
    Second->SetActorTransform(FTransform(FVector(50, 0, 0)));  // default boxes of 100: half overlap
    First->UnionWithMesh(Second);
    // Two volumes of 1e6 that share half of one: 1e6 + 1e6 - 0.5e6 = 1.5e6.
    EXPECT_NEAR(Volume(First->GetCurrentMesh()), 1.5e6, 1.0);
    // The component keeps a mesh that is reached separately from the actor's, so this checks that
    // the union was passed on to it.
    EXPECT_EQ(First->MeshComponent->GetMesh()->TriangleCount(), First->GetTriangleCount());

    int32 Notifications = 0;
    First->OnActorMeshChanged.AddLambda([&](ADynamicMeshBaseActor*) { ++Notifications; });
    const int32 Before = First->GetTriangleCount();
    // The target equals the present count, so the call must change nothing and send no
    // notification.
    First->SimplifyMeshToTriCount(Before);
    EXPECT_EQ(Notifications, 0) << "nothing to simplify";
    // No closed mesh has zero triangles, so the target cannot be met; the actor must stop at a
    // smaller mesh that is still closed, and announce the change once.
    First->SimplifyMeshToTriCount(0);
    EXPECT_EQ(Notifications, 1);
    EXPECT_LT(First->GetTriangleCount(), Before);
    EXPECT_TRUE(First->GetCurrentMesh().IsClosed());
}

TEST_F(DynamicMeshActorProcessingTest, AUnionWithoutAClosedResultKeepsTheMeshAndSaysNothingChanged)
{
    // Default boxes of 100 that share one edge only: their union has no closed manifold form.
    auto* First = World->SpawnActor<ADynamicSDMCActor>();
    auto* Second = World->SpawnActor<ADynamicSDMCActor>();
    // Moving by a full side in both X and Y leaves the boxes touching along one vertical edge,
    // with no shared volume.
    Second->SetActorTransform(FTransform(FVector(100, 100, 0)));
    const int32 Triangles = First->GetTriangleCount();
    int32 Notifications = 0;
    First->OnActorMeshChanged.AddLambda([&](ADynamicMeshBaseActor*) { ++Notifications; });
    First->UnionWithMesh(Second);
    EXPECT_EQ(First->GetTriangleCount(), Triangles);
    EXPECT_NEAR(Volume(First->GetCurrentMesh()), 1e6, 1.0);
    // Listeners must not be told of a change when the old mesh was kept.
    EXPECT_EQ(Notifications, 0);
}
}
