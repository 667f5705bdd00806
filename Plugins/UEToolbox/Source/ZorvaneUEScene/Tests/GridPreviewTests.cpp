/*
 * Tests the grid preview's chunk components, background collision update, ray picking and shutdown
 * in a bare world. MeshFloors turns the Heights map into flat chunk meshes, and PickDown drops a
 * ray on them. A pick sees a new or edited chunk only after UpdateCollisionAsync has been called
 * and has finished, which is why tests call WaitForCollisionUpdate before they expect a hit.
 */
#include "Components/DynamicMeshComponent.h"
#include "Engine/World.h"
#include "GridActor/ZVModelGridPreview.h"
#include "Materials/MaterialInterface.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <thread>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;
using UE::Geometry::FRay3d;

namespace
{
// Adds three new vertices each time, so neighbouring triangles are not welded: a floor has six
// vertices, not four. The winding matters to the normal checks, as (B - A) x (C - A) points along
// the normal they expect.
void AppendTriangle(FDynamicMesh3& Mesh, const FVector& A, const FVector& B, const FVector& C)
{
    const int32 V0 = Mesh.AppendVertex(A), V1 = Mesh.AppendVertex(B), V2 = Mesh.AppendVertex(C);
    Mesh.AppendTriangle(FIndex3i(V0, V1, V2));
}

// A horizontal square over [0, 100]² at height Z, facing up.
void AppendFloor(FDynamicMesh3& Mesh, double Z)
{
    AppendTriangle(Mesh, {0, 0, Z}, {100, 0, Z}, {0, 100, Z});
    AppendTriangle(Mesh, {100, 0, Z}, {100, 100, Z}, {0, 100, Z});
}

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-6)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}
}

/** A preview that tells whether its collision task is still running, past its ready flag. */
class UTaskWatchedGridPreview : public UZVModelGridPreview
{
    OBJECT_BODY(UTaskWatchedGridPreview, UZVModelGridPreview)

public:
    // Validity is tested first because a preview that has started no update holds an empty handle.
    // This asks the task itself, whereas IsCollisionReady only reflects a flag that the task
    // changes before it returns.
    bool IsCollisionTaskRunning() const { return CollisionTask.IsValid() && !CollisionTask.IsCompleted(); }
};

BEGIN_OBJECT_CLASS(UTaskWatchedGridPreview, "ZorvaneUESceneTests")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

class GridPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(FName("GridPreviewTest"));
        World->AddToRoot();
        Preview = NewObject<UZVModelGridPreview>(World);
        Preview->Initialize(World);
    }
    void TearDown() override
    {
        // Shut down before the world's actors are destroyed, so the check below shows that the
        // preview removed its own actor.
        Preview->Shutdown();
        EXPECT_EQ(Preview->PreviewActor.Get(), nullptr);
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
    }
    // Meshes each chunk as a floor at the height HeightOf gives its key.
    void MeshFloors(const std::vector<FIntPoint>& Keys)
    {
        Preview->UpdateChunkMeshes(Keys, [this](int32 X, int32 Y, FDynamicMesh3& Mesh) {
            // A known key hands back the mesh it already has, so without the clear a second
            // meshing would add a floor to the old one. The key does not shift the floor: all
            // chunks cover the same square and differ only in height.
            Mesh.Clear();
            AppendFloor(Mesh, Heights.at({X, Y}));
        });
    }
    bool PickDown(FZVPreviewRayHit& Hit)
    {
        // The ray falls from height 1000 at (30, 60), which lies inside the floor's first triangle
        // because 30 + 60 < 100, and so away from the diagonal. A floor at height Z is hit at
        // distance 1000 - Z, so the highest pickable floor wins.
        return Preview->FindRayHit(FRay3d(FVector(30, 60, 1000), FVector(0, 0, -1)), Hit);
    }

    UWorld* World = nullptr;
    UZVModelGridPreview* Preview = nullptr;
    std::map<std::pair<int32, int32>, double> Heights;
};

TEST_F(GridPreviewTest, NewKeysGetComponentsWithTheMaterialsOfTheirTime)
{
    UMaterialInterface* First = NewObject<UMaterialInterface>();
    UMaterialInterface* Second = NewObject<UMaterialInterface>();
    Heights = {{{0, 0}, 10.0}, {{3, -2}, 20.0}};
    Preview->SetActiveMaterials({First});
    MeshFloors({{0, 0}});
    UDynamicMeshComponent* Existing = Preview->FindChunkComponent(0, 0);
    ASSERT_NE(Existing, nullptr);

    Preview->SetActiveMaterials({Second});
    // Meshes the known key again along with a new one: only the new component takes the second
    // material, as materials are assigned when a component is made.
    MeshFloors({{0, 0}, {3, -2}});
    EXPECT_EQ(Preview->GetNumChunks(), 2);
    ASSERT_EQ(Preview->GetChunkComponents().size(), 2u);
    EXPECT_EQ(Preview->FindChunkComponent(0, 0), Existing) << "a known key reuses its component";
    EXPECT_EQ(Existing->GetMaterial(0), First);
    EXPECT_EQ(Preview->FindChunkComponent(3, -2)->GetMaterial(0), Second);
    EXPECT_EQ(Preview->FindChunkComponent(3, -2)->GetMesh()->TriangleCount(), 2);
    EXPECT_EQ(Existing->GetAttachParent(), Preview->PreviewActor->GetRootComponent());
}

TEST_F(GridPreviewTest, RayPicksTheNearestChunkOnlyOnceItsCollisionIsUpdated)
{
    Heights = {{{0, 0}, 10.0}, {{1, 0}, 20.0}};
    MeshFloors({{0, 0}, {1, 0}});
    FZVPreviewRayHit Hit;
    EXPECT_FALSE(PickDown(Hit)) << "no picking data before the first collision update";

    Preview->UpdateCollisionAsync();
    Preview->WaitForCollisionUpdate();
    ASSERT_TRUE(PickDown(Hit));
    EXPECT_DOUBLE_EQ(Hit.Location.Z, 20.0) << "the nearer of two overlapping chunks";
    // From 1000 down to the floor at 20.
    EXPECT_DOUBLE_EQ(Hit.Distance, 980.0);
    ExpectNear(Hit.Normal, FVector(0, 0, 1));
    EXPECT_GE(Hit.FaceIndex, 0);

    Heights[{1, 0}] = 30.0;  // an edit raises chunk (1, 0)
    // Remeshed without a collision update: the old data at 20 must no longer answer, nor may the
    // new height 30, so the ray falls through to the other chunk at 10.
    MeshFloors({{1, 0}});
    ASSERT_TRUE(PickDown(Hit));
    EXPECT_DOUBLE_EQ(Hit.Location.Z, 10.0) << "the edited chunk is skipped until its collision is rebuilt";

    // An update asked for while one runs is folded into it; picks wait for neither.
    Heights[{1, 0}] = 40.0;
    // Starts an update while the chunk's mesh is still at 30; the 40 in the map takes effect only
    // with the meshing below. The second request may arrive while the first runs, so the wait must
    // cover both for the pick to give 40 instead of 30 or 10.
    Preview->UpdateCollisionAsync();
    MeshFloors({{1, 0}});
    Preview->UpdateCollisionAsync();
    Preview->WaitForCollisionUpdate();
    ASSERT_TRUE(PickDown(Hit));
    EXPECT_DOUBLE_EQ(Hit.Location.Z, 40.0);
}

TEST_F(GridPreviewTest, HitsAreMappedThroughAScaledRotatedTransform)
{
    struct FCase
    {
        FVector A, B, C;       // one local triangle
        FVector LocalPoint;    // where the local ray meets it
        FVector LocalNormal;   // its face normal, unit length
    };
    const double R = 1.0 / std::numbers::sqrt2;
    const FCase Cases[] = {
        {{5, -50, -50}, {5, 50, -50}, {5, 0, 50}, {5, 0, 0}, {1, 0, 0}},
        {{10, 0, -50}, {0, 10, -50}, {5, 5, 50}, {5, 5, 0}, {R, R, 0}},
    };
    // Scales X by 2, turns a quarter about Z, then moves by 100 along X. The local point (5, 0, 0)
    // becomes (10, 0, 0), then (0, 10, 0), then (100, 10, 0).
    const FTransform Transform(FQuat(FVector(0, 0, 1), std::numbers::pi / 2), FVector(100, 0, 0), FVector(2, 1, 1));
    Preview->SetTransform(Transform);
    EXPECT_EQ(Preview->PreviewActor->GetActorScale3D().X, 2.0);
    int32 Key = 0;
    for (const FCase& Case : Cases)
    {
        Preview->UpdateChunkMeshes({{Key, 0}}, [&](int32, int32, FDynamicMesh3& Mesh) {
            Mesh.Clear();
            AppendTriangle(Mesh, Case.A, Case.B, Case.C);
        });
        if (Key > 0)
        {
            // Empties the previous case's chunk, so that only the current triangle can be hit.
            Preview->UpdateChunkMeshes({{Key - 1, 0}}, [](int32, int32, FDynamicMesh3& Mesh) { Mesh.Clear(); });
        }
        ++Key;
        Preview->UpdateCollisionAsync();
        Preview->WaitForCollisionUpdate();

        const FVector LocalOrigin = Case.LocalPoint + Case.LocalNormal * 15.0;
        // TransformVector applies the scale too, so the first case passes a direction of length 2.
        // Its origin is 30 world units from the hit, yet the expected distance is the local 15.
        const FRay3d WorldRay(Transform.TransformPosition(LocalOrigin), Transform.TransformVector(-Case.LocalNormal));
        FZVPreviewRayHit Hit;
        ASSERT_TRUE(Preview->FindRayHit(WorldRay, Hit));
        ExpectNear(Hit.Location, Transform.TransformPosition(Case.LocalPoint));
        ExpectNear(Hit.ImpactPoint, Hit.Location);
        EXPECT_NEAR(Hit.Distance, 15.0, 1e-6) << "measured in preview space";
        // Normals follow the inverse transpose of the scale: (Sy·Sz, Sx·Sz, Sx·Sy).
        const FVector Scaled = FVector(Case.LocalNormal.X * 1.0, Case.LocalNormal.Y * 2.0, Case.LocalNormal.Z * 2.0).GetSafeNormal();
        // The second case is the telling one: (R, R, 0) becomes (R, 2R, 0), normalized to about
        // (0.447, 0.894, 0), and the turn gives (-0.894, 0.447, 0). Scaling the normal like a
        // position would lean it the other way. The first normal lies along an axis and would pass
        // either way.
        ExpectNear(Hit.Normal, Transform.GetRotation().RotateVector(Scaled));
        ExpectNear(Hit.ImpactNormal, Hit.Normal);
    }
}

TEST_F(GridPreviewTest, RestartAfterShutdownStartsWithoutTheOldChunks)
{
    Heights = {{{0, 0}, 10.0}};
    MeshFloors({{0, 0}});
    // Not waited for, so the shutdown below may meet an update that is still running.
    Preview->UpdateCollisionAsync();
    // A weak pointer, so the check after the restart can ask whether the component is gone without
    // touching a dead object.
    TWeakObjectPtr<UDynamicMeshComponent> Before = Preview->FindChunkComponent(0, 0);
    ASSERT_TRUE(Before.IsValid());

    Preview->Shutdown();
    FZVPreviewRayHit Hit;
    EXPECT_FALSE(PickDown(Hit)) << "a shut-down preview answers no hits";
    EXPECT_EQ(Preview->GetNumChunks(), 0);

    Preview->Initialize(World);
    MeshFloors({{0, 0}});
    UDynamicMeshComponent* After = Preview->FindChunkComponent(0, 0);
    ASSERT_NE(After, nullptr);
    EXPECT_FALSE(Before.IsValid()) << "the old chunk components went with the old actor";
    EXPECT_EQ(After->GetOwner(), Preview->PreviewActor.Get());
}

TEST_F(GridPreviewTest, WaitingRightAfterCollisionIsReadyWaitsForTheTaskToReturn)
{
    // An editor may end in the frame that first sees the picking data ready, and its preview go with
    // it. The task clears that flag before its last steps, so the wait that shut-down and destruction
    // make must wait for the task itself. The window is short, so a number of rounds meet it.
    Preview->Shutdown();
    auto* Watched = NewObject<UTaskWatchedGridPreview>(World);
    // The fixture's own preview was shut down above because TearDown only reaches the one this
    // member names; from here the helpers and TearDown use the watched one.
    Preview = Watched;
    Preview->Initialize(World);
    Heights = {{{0, 0}, 10.0}};
    for (int32 Round = 0; Round < 2000; ++Round)
    {
        // Meshing again makes the chunk's collision data stale, so each round has something to
        // rebuild.
        MeshFloors({{0, 0}});
        Preview->UpdateCollisionAsync();
        // Polls instead of waiting, to reach the wait below as soon as the flag changes, while the
        // task may still be in its last steps.
        while (!Preview->IsCollisionReady())
            std::this_thread::yield();
        Preview->WaitForCollisionUpdate();
        // An assert, so the loop stops at the first round that fails.
        ASSERT_FALSE(Watched->IsCollisionTaskRunning()) << "round " << Round;
    }
}
