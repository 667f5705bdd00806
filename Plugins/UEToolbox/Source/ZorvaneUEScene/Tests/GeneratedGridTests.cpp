/*
 * Runs generated grid actors in a test engine and world to check when they regenerate, how often
 * they notify, and which grid receives the cells. The test actor counts its regenerations and
 * writes one cell at a fixed key, so a test can tell a clear, a fill and a skipped run apart.
 * Requests stay pending until Tick or RebuildImmediately serves them. The fixture counts modified
 * notifications from the grid that the actor shows right after spawning.
 */
#include "ZorvaneUESceneTestEngine.h"

#include "Engine/World.h"
#include "GridActor/ZVGeneratedModelGridActor.h"
#include "GridActor/ZVGenerationSubsystem.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridAsset.h"
#include "GridActor/ZVModelGridComponent.h"
#include "UObject/Reflection.h"
#include "ZorvaneGrid/ModelGrid.h"

namespace
{
const ZV::Vector3i GeneratedKey{1, 2, 3};

// Reads the grid through ProcessGrid's callback, which writes the captured local; the result
// counts on that callback running before ProcessGrid returns.
bool HasGeneratedCell(const UZVModelGrid* Grid)
{
    bool bFilled = false;
    Grid->ProcessGrid([&](const ZV::ModelGrid& Cells) { bFilled = !Cells.IsCellEmpty(GeneratedKey); });
    return bFilled;
}
}

// Fills one cell per regeneration, or nothing when bAddNothing.
class AOneCellGeneratedGridActor : public AZVGeneratedModelGridActor
{
    OBJECT_BODY(AOneCellGeneratedGridActor, AZVGeneratedModelGridActor)

public:
    void OnRegenerateModelGrid_Implementation(UZVModelGrid* TargetGrid) override
    {
        // Counted before the bAddNothing test, so a regeneration that writes no cell still shows
        // up in Generations.
        ++Generations;
        LastTarget = TargetGrid;
        if (!bAddNothing)
        {
            ZV::ModelGridCell Cell;
            Cell.CellType = ZV::EModelGridCellType::Filled;
            TargetGrid->EditGrid([&Cell](ZV::ModelGrid& Cells) { Cells.SetCell(GeneratedKey, Cell); });
        }
    }
    int32 Generations = 0;
    bool bAddNothing = false;
    // Tests only compare this pointer, to tell the component's grid from the asset's.
    UZVModelGrid* LastTarget = nullptr;
};

BEGIN_OBJECT_CLASS(AOneCellGeneratedGridActor, "ZorvaneUESceneTests")
END_OBJECT_CLASS()

class GeneratedGridTest : public ZorvaneUESceneTest::FEngineTest
{
protected:
    void SetUp() override
    {
        UZVGenerationSubsystem::bGenerationShutDown = false;  // each test has an engine of its own
        FEngineTest::SetUp();
        World = UWorld::CreateWorld(FName("GeneratedGridTest"));
        // The fixture's raw pointer does not keep the world alive, so rooting protects it from
        // garbage collection until TearDown.
        World->AddToRoot();
    }
    void TearDown() override
    {
        // Actors go while the world and engine still stand, because their destruction unregisters
        // them from the generation subsystem.
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
        FEngineTest::TearDown();
    }
    AOneCellGeneratedGridActor* Spawn()
    {
        auto* Actor = World->SpawnActor<AOneCellGeneratedGridActor>();
        // Bound after spawning, so changes during construction are not counted. It follows the
        // grid shown at this moment; an asset grid assigned later is not watched.
        Actor->GetGrid()->OnGridModified.AddLambda([this](UZVModelGrid*) { ++Notifications; });
        return Actor;
    }
    UZVGenerationSubsystem* Generation() const { return Subsystem<UZVGenerationSubsystem>(); }

    UWorld* World = nullptr;
    int32 Notifications = 0;
};

TEST_F(GeneratedGridTest, SpawnedActorRegeneratesAtTheNextTickOnceWithOneNotification)
{
    AOneCellGeneratedGridActor* Actor = Spawn();
    EXPECT_TRUE(Actor->IsRegisteredForGeneration());
    EXPECT_TRUE(Generation()->IsRegistered(Actor));
    EXPECT_TRUE(Actor->IsRebuildPending()) << "construction marks it";
    EXPECT_EQ(Actor->Generations, 0) << "deferred to the tick";

    Tick();
    EXPECT_EQ(Actor->Generations, 1);
    EXPECT_EQ(Notifications, 1) << "clear and fill share one bracket";
    EXPECT_TRUE(HasGeneratedCell(Actor->GetGrid()));
    EXPECT_FALSE(Actor->IsRebuildPending());

    Tick();
    EXPECT_EQ(Actor->Generations, 1) << "nothing pending";
    Actor->MarkForRebuild();
    Tick();
    EXPECT_EQ(Actor->Generations, 2);
}

TEST_F(GeneratedGridTest, PausedActorWaitsUntilRebuiltEvenIfPaused)
{
    AOneCellGeneratedGridActor* Actor = Spawn();
    Actor->bPauseRegeneration = true;
    // Neither the tick nor the unforced rebuild may run a paused actor, and neither may drop the
    // request: it must still be pending afterwards.
    Tick();
    Actor->RebuildImmediately(false);
    EXPECT_EQ(Actor->Generations, 0);
    EXPECT_TRUE(Actor->IsRebuildPending());

    Actor->RebuildImmediately(true);
    EXPECT_EQ(Actor->Generations, 1);
    EXPECT_FALSE(Actor->IsRebuildPending());
}

TEST_F(GeneratedGridTest, ClearingBeforeRegenerationEmptiesTheGridAndStillNotifiesOnce)
{
    AOneCellGeneratedGridActor* Actor = Spawn();
    Tick();
    ASSERT_TRUE(HasGeneratedCell(Actor->GetGrid()));
    // Forgets the first tick's notification, so the count below belongs to the next rebuild alone.
    Notifications = 0;

    // With nothing added, only the clear can change the grid, so a missing cell proves that it
    // ran.
    Actor->bAddNothing = true;
    Actor->RebuildImmediately(false);
    EXPECT_FALSE(HasGeneratedCell(Actor->GetGrid()));
    EXPECT_EQ(Notifications, 1);

    Actor->bAddNothing = false;
    Actor->bClearGridBeforeRegenerate = false;
    // Fills the cell again; the next rebuild adds nothing and does not clear, so the cell can only
    // be left over from this one.
    Actor->RebuildImmediately(false);
    Actor->bAddNothing = true;
    Actor->RebuildImmediately(false);
    EXPECT_TRUE(HasGeneratedCell(Actor->GetGrid())) << "kept without the clear";
}

TEST_F(GeneratedGridTest, AssignedAssetIsProtectedUnlessAllowed)
{
    // The capture spans both rebuilds: a count still at 1 after the second shows that writing to
    // an allowed asset logs no further fallback.
    ZorvaneUESceneTest::FCapturedLog Log;
    AOneCellGeneratedGridActor* Actor = Spawn();
    UZVModelGridAsset* Asset = NewObject<UZVModelGridAsset>(Actor);
    Actor->GetGridComponent()->SetGridObjectAsset(Asset);

    Actor->RebuildImmediately(false);
    EXPECT_EQ(Actor->LastTarget, Actor->GetGridComponent()->GetComponentGrid());
    EXPECT_FALSE(HasGeneratedCell(Asset->GetGrid()));
    EXPECT_EQ(Log.Count("bAllowAssetGridModification == false. Falling back to Component grid."), 1);
    EXPECT_EQ(Actor->GetGrid(), Actor->GetGridComponent()->GetComponentGrid()) << "what was generated is what shows";
    EXPECT_TRUE(HasGeneratedCell(Actor->GetGrid()));

    Actor->bAllowAssetGridModification = true;
    Actor->RebuildImmediately(false);
    EXPECT_EQ(Actor->LastTarget, Asset->GetGrid());
    EXPECT_TRUE(HasGeneratedCell(Asset->GetGrid()));
    EXPECT_EQ(Actor->GetGrid(), Asset->GetGrid());
    EXPECT_EQ(Log.Count("Falling back"), 1);
}

TEST_F(GeneratedGridTest, RegistrationEndsWithDestructionAndWithEngineExit)
{
    AOneCellGeneratedGridActor* Actor = Spawn();
    EXPECT_FALSE(Generation()->RegisterActor(Actor)) << "already registered";
    World->DestroyActor(Actor);
    // Destruction has already unregistered the actor, so the explicit unregistration finds nothing
    // and returns false.
    EXPECT_FALSE(Generation()->IsRegistered(Actor));
    EXPECT_FALSE(Generation()->UnregisterActor(Actor));

    // Stands in for engine exit while the engine still ticks, so a late actor could be rebuilt if
    // registration were still open.
    FCoreDelegates::OnEnginePreExit.Broadcast();
    AOneCellGeneratedGridActor* Late = Spawn();
    EXPECT_FALSE(Late->IsRegisteredForGeneration());
    Tick();
    EXPECT_EQ(Late->Generations, 0) << "never rebuilt by the tick after exit";
    EXPECT_FALSE(Generation()->RegisterActor(Late));
}
