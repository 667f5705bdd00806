/*
 * Drives grid edits through an actor spawned in a throwaway world and checks the preview mesh
 * component that results. An edit only makes a build due; the component and its triangles appear
 * after later ticks, so the tests edit through the actor's grid, call TickUntilBuildsLand and then
 * read the mesh. Settings such as collision mode and materials are tried both before the component
 * exists and after. Triangle counts serve as the measure of which cells a build saw.
 */
#include "Components/DynamicMeshComponent.h"
#include "Engine/World.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "GridActor/ZVModelGridComponent.h"
#include "Materials/Material.h"
#include "ZVJobSubsystem.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneUESceneTestEngine.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
class ModelGridActorTest : public ZorvaneUESceneTest::FEngineTest
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the X characters in place, so this has to be a writable array and not a
        // pointer to a literal. Both variables are set before the base SetUp, so whatever start-up
        // looks up through them lands in the fresh directory.
        char Template[] = "/tmp/modelgrid-actor-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        setenv("XDG_CONFIG_HOME", Template, 1);
        setenv("XDG_DATA_HOME", Template, 1);
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        FEngineTest::SetUp();
        World = UWorld::CreateWorld(FName("GridActorWorld"));
        Actor = World->SpawnActor<AZVModelGridActor>();
        ASSERT_NE(Actor, nullptr);
    }
    void TearDown() override
    {
        World->DestroyAllActors();
        World->MarkAsGarbage();
        FEngineTest::TearDown();
    }
    void FillCell(const ZV::Vector3i& Key)
    {
        ZV::ModelGridCell Cell;
        Cell.CellType = ZV::EModelGridCellType::Filled;
        Actor->GetGrid()->EditGrid([&](ZV::ModelGrid& G) { G.SetCell(Key, Cell); });
    }
    /** Ticks until the job manager has no build in flight. */
    void TickUntilBuildsLand()
    {
        // The first tick is unconditional so that a fresh edit can start its build before the loop
        // looks at the counters. Waiting is bounded: up to 2000 rounds of at least 1 ms, after
        // which a stuck job fails the assertion instead of hanging the run.
        UBaseZVJobManager* Jobs = Subsystem<UZVJobSubsystem>()->DefaultJobManager;
        Tick();
        for (int32 Attempt = 0; Attempt < 2000 && (Jobs->GetNumWorkJobsInFlight() > 0 || Actor->IsPreviewBuildPending()); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Tick();
        }
        ASSERT_EQ(Jobs->GetNumWorkJobsInFlight(), 0);
    }
    int32 PreviewTriangles() const
    {
        UDynamicMeshComponent* Preview = Actor->GetPreviewMeshComponent();
        // -1 means no component exists, which keeps that case apart from a component whose mesh is
        // empty (0).
        return Preview ? Preview->GetMesh()->TriangleCount() : -1;
    }

    UWorld* World = nullptr;
    AZVModelGridActor* Actor = nullptr;
};

TEST_F(ModelGridActorTest, GridChangesReachThePreviewOnALaterTick)
{
    FillCell({0, 0, 0});
    EXPECT_EQ(Actor->GetPreviewMeshComponent(), nullptr);
    TickUntilBuildsLand();
    UDynamicMeshComponent* Preview = Actor->GetPreviewMeshComponent();
    ASSERT_NE(Preview, nullptr);
    EXPECT_EQ(Preview->GetName(), "TransientDynamicMesh");
    EXPECT_TRUE(Preview->HasAnyFlags(RF_Transient));
    EXPECT_EQ(Preview->GetAttachParent(), Actor->GetRootComponent());
    // One isolated cell is a cube: six faces of two triangles each.
    EXPECT_EQ(PreviewTriangles(), 12);
    EXPECT_EQ(Preview->GetNumMaterials(), 1);  // the default grid material alone
    EXPECT_NE(Preview->GetMaterial(0), nullptr);
    EXPECT_EQ(Preview->CollisionType, CTF_UseComplexAsSimple);

    // Keys 0, 5 and 9 on X do not touch, so no faces are shared and the total is 3 * 12 = 36.
    FillCell({5, 0, 0});
    FillCell({9, 0, 0});
    TickUntilBuildsLand();
    EXPECT_EQ(Actor->GetPreviewMeshComponent(), Preview);
    EXPECT_EQ(PreviewTriangles(), 36);

    Actor->GetGrid()->ClearGrid(false);
    TickUntilBuildsLand();
    // Clearing empties the mesh but keeps the component, hence 0 and not -1.
    EXPECT_EQ(PreviewTriangles(), 0);
}

TEST_F(ModelGridActorTest, DisabledPreviewBuildsNothingUntilReenabled)
{
    Actor->bEnablePreviewMesh = false;
    FillCell({0, 0, 0});
    TickUntilBuildsLand();
    EXPECT_EQ(Actor->GetPreviewMeshComponent(), nullptr);

    Actor->bEnablePreviewMesh = true;
    // No new edit is made here: the cell filled while the preview was off must still be picked up
    // by this call.
    Actor->UpdatePreviewMeshState();
    TickUntilBuildsLand();
    EXPECT_EQ(PreviewTriangles(), 12);

    Actor->bEnablePreviewMesh = false;
    Actor->UpdatePreviewMeshState();
    // Switching off removes the component within the call, without a tick.
    EXPECT_EQ(Actor->GetPreviewMeshComponent(), nullptr);
}

TEST_F(ModelGridActorTest, PreviewCollisionFollowsTheMode)
{
    FillCell({0, 0, 0});
    TickUntilBuildsLand();
    UDynamicMeshComponent* Preview = Actor->GetPreviewMeshComponent();
    ASSERT_NE(Preview, nullptr);
    Actor->SetPreviewMeshCollisionMode(EModelGridMeshCollisionMode::NoCollision);
    EXPECT_EQ(Preview->CollisionType, CTF_UseDefault);
    EXPECT_FALSE(Preview->bEnableComplexCollision);
    Actor->SetPreviewMeshCollisionMode(EModelGridMeshCollisionMode::ComplexAsSimple);
    EXPECT_EQ(Preview->CollisionType, CTF_UseComplexAsSimple);
    EXPECT_TRUE(Preview->bEnableComplexCollision);
}

TEST_F(ModelGridActorTest, DestroyedActorSkipsItsPendingBuild)
{
    const TObjectPtr<AZVModelGridActor> Held = Actor;
    FillCell({0, 0, 0});
    // No tick runs between the edit and Destroy, so the build is still due when the actor goes.
    Actor->Destroy();
    TickUntilBuildsLand();
    EXPECT_EQ(Held->GetPreviewMeshComponent(), nullptr);
}
}

TEST_F(ModelGridActorTest, EditsDuringABuildGatherIntoOneMoreBuildOfTheNewestCells)
{
    UBaseZVJobManager* Jobs = Subsystem<UZVJobSubsystem>()->DefaultJobManager;
    constexpr int32 NumCells = 20;
    int32 MostInFlight = 0;
    for (int32 Index = 0; Index < NumCells; ++Index)
    {
        FillCell({2 * Index, 0, 0});  // apart, so each cell keeps its twelve triangles
        Tick();
        // Sampled after each tick. A build may already have finished by then, so the check is an
        // upper bound and not an exact count.
        MostInFlight = std::max(MostInFlight, Jobs->GetNumWorkJobsInFlight());
    }
    EXPECT_LE(MostInFlight, 1) << "a build never queues behind another";
    TickUntilBuildsLand();
    EXPECT_EQ(PreviewTriangles(), 12 * NumCells);
}

TEST_F(ModelGridActorTest, HighlightAndSlotMaterialsSetBeforeThePreviewReachIt)
{
    UMaterialInterface* Highlight = NewObject<UMaterial>();
    UMaterialInterface* Standard = NewObject<UMaterial>();
    ASSERT_NE(Highlight, nullptr);
    // There is no preview component yet, so the actor has to keep these choices and apply them
    // when it creates one.
    Actor->SetPreviewOverrideRenderMaterial(Highlight);
    Actor->GetGridComponent()->SetMaterial(0, Standard);
    Actor->ApplyComponentMaterialsToPreview();
    FillCell({0, 0, 0});
    TickUntilBuildsLand();
    UDynamicMeshComponent* Preview = Actor->GetPreviewMeshComponent();
    ASSERT_NE(Preview, nullptr);
    EXPECT_EQ(Preview->GetOverrideRenderMaterial(0), Highlight);
    // The override sits beside the slot material and does not replace it, so both can be read back
    // at once.
    EXPECT_EQ(Preview->GetMaterial(0), Standard);

    Actor->SetPreviewOverrideRenderMaterial(nullptr);
    EXPECT_FALSE(Preview->HasOverrideRenderMaterial(0));
}
