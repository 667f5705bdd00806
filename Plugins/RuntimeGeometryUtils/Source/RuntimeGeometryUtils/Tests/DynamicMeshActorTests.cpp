// The dynamic-mesh actor through its dynamic-mesh component variant: the mesh its settings give, the
// edits that reach the component and the listeners, and the queries in world coordinates.
#include "DynamicSDMCActor.h"

#include "Engine/World.h"
#include "GeneratedMesh.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

using namespace UE::Geometry;

namespace
{
// Fixture that gives each test its own world, so actors spawned by one test can't be seen by
// another. Tests spawn through Spawn and never destroy actors themselves; TearDown does that for
// the whole world.
class DynamicMeshActorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(FName("DynamicMeshActorTest"));
        // World is a plain pointer the garbage collector doesn't know about, so the root set is
        // what keeps the world alive during a test.
        World->AddToRoot();
    }
    void TearDown() override
    {
        // Actors go first, while the world is still rooted and valid; only then is the world given
        // up for collection.
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
    }
    ADynamicSDMCActor* Spawn() { return World->SpawnActor<ADynamicSDMCActor>(); }
    // Measures the component's copy, not the actor's own mesh, so a bounds check also shows that
    // the edit reached the component.
    static FAxisAlignedBox3d ComponentBounds(const ADynamicSDMCActor& Actor) { return Actor.MeshComponent->GetMesh()->GetBounds(); }

    UWorld* World = nullptr;
};

TEST_F(DynamicMeshActorTest, ASpawnedActorShowsTheBoxItsDefaultsDescribe)
{
    ADynamicSDMCActor* Actor = Spawn();
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->GetRootComponent(), Actor->MeshComponent.Get());
    const FAxisAlignedBox3d Bounds = ComponentBounds(*Actor);
    EXPECT_NEAR(Bounds.Min.X, -50.0, 1e-9);
    EXPECT_NEAR(Bounds.Max.Z, 50.0, 1e-9);
    // Six faces of 8 x 8 count edge vertices twice and corners three times. Taking off 12 edges of
    // 8 removes the corners entirely, so 8 are added back: 384 - 96 + 8 = 296.
    EXPECT_EQ(Actor->GetCurrentMesh().VertexCount(), 6 * 8 * 8 - 12 * 8 + 8) << "eight vertices along every edge";
    EXPECT_NE(Actor->MeshComponent->GetMaterial(0), nullptr) << "the default surface material without a material";
}

TEST_F(DynamicMeshActorTest, PrimitiveSettingsClampAndPulse)
{
    struct FCase
    {
        EDynamicMeshActorPrimitiveType Type;
        int32 Tessellation;
        float DepthRatio, Variable;
        double PulseSeconds;
        int32 ExpectedVertices;
        double ExpectedMaxX, ExpectedMaxZ;
    };
    const double Pi = std::numbers::pi;
    // Out-of-range levels are clamped: the sphere at -3 becomes 3 slices by 3 rings, poles
    // counted, giving 3 + 2 = 5 vertices, and at 1000 it stops at 50 by 50, giving 50 * 48 + 2.
    // The depth ratio scales Z alone, 50 * 0.5 = 25.
    const FCase Cases[] = {
        {EDynamicMeshActorPrimitiveType::Box, 0, 1.0f, 0.0f, 0.0, 8, 50, 50},
        {EDynamicMeshActorPrimitiveType::Box, 2, 0.5f, 0.0f, 0.0, 8, 50, 25},
        {EDynamicMeshActorPrimitiveType::Sphere, -3, 1.0f, 0.0f, 0.0, 5, 50, 50},
        {EDynamicMeshActorPrimitiveType::Sphere, 1000, 1.0f, 0.0f, 0.0, 50 * 48 + 2, 50, 50},
        {EDynamicMeshActorPrimitiveType::Box, 2, 1.0f, 10.0f, Pi / 6.0, 8, 70, 70},  // sin(3 · π/6) · 10 + 60
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << int(Case.Type) << " level " << Case.Tessellation);
        // A fresh actor for each case keeps settings and elapsed time from carrying over.
        ADynamicSDMCActor* Actor = Spawn();
        Actor->PrimitiveType = Case.Type;
        Actor->TessellationLevel = Case.Tessellation;
        Actor->BoxDepthRatio = Case.DepthRatio;
        Actor->VariableRadius = Case.Variable;
        Actor->bRegenerateOnTick = true;
        Actor->BeginPlay();
        // A single tick covers the whole pulse time; in the last case the sine is then at its peak
        // of 1.
        Actor->Tick(float(Case.PulseSeconds));
        EXPECT_EQ(Actor->GetCurrentMesh().VertexCount(), Case.ExpectedVertices);
        const FAxisAlignedBox3d Bounds = ComponentBounds(*Actor);
        // With 50 rings none lies on the equator: the nearest is pi/98 away, so X reaches about
        // 49.97, hence the wider tolerance.
        EXPECT_NEAR(Bounds.Max.X, Case.ExpectedMaxX, 0.05);  // a fine sphere reaches its radius only near samples
        EXPECT_NEAR(Bounds.Max.Z, Case.ExpectedMaxZ, 1e-3);
    }
}

TEST_F(DynamicMeshActorTest, AnUnreadableImportShowsTheFallbackSphere)
{
    ADynamicSDMCActor* Actor = Spawn();
    Actor->SourceType = EDynamicMeshActorSourceType::ImportedMesh;
    Actor->ImportPath = "no/such/file.obj";
    Actor->RebuildFromSettings();
    // Eight slices on six inner rings plus two poles: 8 * 6 + 2 = 50 vertices, and a closed
    // surface of 50 vertices has 2 * 50 - 4 = 96 triangles.
    EXPECT_EQ(Actor->GetCurrentMesh().VertexCount(), 50);
    EXPECT_EQ(Actor->GetCurrentMesh().TriangleCount(), 96);

    // An externally generated mesh is never rebuilt: what was copied in stays.
    UGeneratedMesh* Generated = Actor->AllocateComputeMesh();
    Generated->AppendAxisBox(FVector(0, 0, 0), FVector(1, 1, 1), 0, 0, 0);
    Actor->SourceType = EDynamicMeshActorSourceType::ExternallyGenerated;
    Actor->CopyFromMesh(Generated, false, false);
    Actor->BeginPlay();
    EXPECT_EQ(Actor->GetCurrentMesh().TriangleCount(), Generated->GetMesh().TriangleCount());
    EXPECT_EQ(Actor->MeshComponent->GetMesh()->TriangleCount(), Generated->GetMesh().TriangleCount());
}

TEST_F(DynamicMeshActorTest, EditsReachTheComponentAndListenersUnlessDeferred)
{
    ADynamicSDMCActor* Actor = Spawn();
    Actor->SourceType = EDynamicMeshActorSourceType::ExternallyGenerated;
    int32 Notifications = 0;
    // The lambda holds the test's locals by reference, so it must not be called after the test
    // body returns.
    Actor->OnActorMeshChanged.AddLambda([&](ADynamicMeshBaseActor* Changed) {
        EXPECT_EQ(Changed, Actor);
        EXPECT_EQ(Actor->MeshComponent->GetMesh()->TriangleCount(), Actor->GetTriangleCount()) << "the component is refreshed first";
        ++Notifications;
    });
    UGeneratedMesh* Sphere = Actor->AllocateComputeMesh();
    Sphere->AppendSphere(20.0f, 8, 6);
    Actor->CopyFromMesh(Sphere, true, true);
    EXPECT_EQ(Notifications, 0);
    EXPECT_EQ(Actor->GetTriangleCount(), Sphere->GetMesh().TriangleCount());
    // The component still shows the spawned box of 588 triangles while the actor already holds the
    // 64-triangle sphere.
    EXPECT_NE(Actor->MeshComponent->GetMesh()->TriangleCount(), Actor->GetTriangleCount());

    ADynamicSDMCActor* Other = Spawn();
    Actor->CopyFromMeshActor(Other, false);
    // Exactly one: the deferred copy is not announced later.
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(Actor->GetTriangleCount(), Other->GetTriangleCount());

    // With the pool off, a released mesh is left alone.
    Actor->bEnableComputeMeshPool = false;
    Actor->ReleaseComputeMesh(Sphere);
    // Returning the mesh to a pool would have reset it to zero triangles.
    EXPECT_GT(Sphere->GetMesh().TriangleCount(), 0);
}

TEST_F(DynamicMeshActorTest, QueriesAnswerInWorldCoordinatesOnlyWithTheirFlags)
{
    ADynamicSDMCActor* Actor = Spawn();
    Actor->PrimitiveType = EDynamicMeshActorPrimitiveType::Sphere;
    Actor->TessellationLevel = 32;
    Actor->RebuildFromSettings();
    FVector Nearest, Bary, Hit;
    int32 Triangle = 0;
    float Distance = 0.0f;
    EXPECT_FALSE(Actor->ContainsPoint(FVector(0, 0, 0), 0.5f)) << "inside queries are off";
    EXPECT_EQ(Actor->DistanceToPoint(FVector(200, 0, 0), Nearest, Triangle, Bary), std::numeric_limits<float>::max());
    // Triangle started at 0, so -1 proves that the output is written even when the query is off.
    EXPECT_EQ(Triangle, -1);

    Actor->bEnableSpatialQueries = Actor->bEnableInsideQueries = true;
    Actor->RebuildFromSettings();
    // The local sphere of radius 50 now spans 900 to 1100 on the world X axis.
    Actor->SetActorTransform(FTransform(FQuat::Identity, FVector(1000, 0, 0), FVector(2, 2, 2)));
    EXPECT_TRUE(Actor->ContainsPoint(FVector(1000, 0, 0), 0.5f));
    // The world origin lies inside the untransformed sphere, so this fails if the point isn't
    // taken into local space first.
    EXPECT_FALSE(Actor->ContainsPoint(FVector(0, 0, 0), 0.5f));
    const float LocalDistance = Actor->DistanceToPoint(FVector(1200, 0, 0), Nearest, Triangle, Bary);
    // World 1200 becomes local (1200 - 1000) / 2 = 100, which is 50 from the surface, though the
    // world gap is 100. The nearest point does come back in world coordinates.
    EXPECT_NEAR(LocalDistance, 50.0, 0.5) << "measured in the actor's own units";
    EXPECT_NEAR(Nearest.X, 1100.0, 1.0);
    ASSERT_TRUE(Actor->IntersectRay(FVector(0, 0, 0), FVector(1, 0, 0), Hit, Distance, Triangle, Bary, 0.0f));
    EXPECT_NEAR(Hit.X, 900.0, 1.0);
    // The ray enters on the near side, whose outward normal points back along it.
    EXPECT_NEAR(Actor->GetTriNormal(Triangle, true).X, -1.0, 0.05);
    EXPECT_EQ(Actor->GetTriNormal(-1, true), FVector(0, 0, 1));
}
}
