// The world's tick walks snapshots of its actors and components: an idle frame must not allocate,
// and actors spawned or destroyed by a tick must neither break the walk nor be lost.

#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// The count rises only while this switch is on, which keeps setup and the test framework's own
// allocations out of it. Both are atomic because any thread of the program may allocate.
std::atomic<bool> GCountAllocations{false};
std::atomic<int64> GAllocations{0};
} // namespace

namespace
{
void* CountedAllocate(size_t Size)
{
    if (GCountAllocations.load(std::memory_order_relaxed))
    {
        GAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc may return null for a size of zero, which would look like a failure here, so at least
    // one byte is requested.
    if (void* Memory = std::malloc(Size ? Size : 1))
    {
        return Memory;
    }
    throw std::bad_alloc();
}
} // namespace

// These replace the global operators for the whole program, not just for this test. Memory comes
// from malloc, so every matching delete has to use free.
void* operator new(size_t Size) { return CountedAllocate(Size); }
void* operator new[](size_t Size) { return CountedAllocate(Size); }
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, size_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, size_t) noexcept { std::free(Memory); }

namespace
{
// Counts its own ticks, so the tests can tell that components are ticked along with their actors.
class UCountingComponent : public UActorComponent
{
    OBJECT_BODY(UCountingComponent, UActorComponent)
    UCountingComponent() { PrimaryComponentTick.bCanEverTick = true; }
    void TickComponent(float, ELevelTick, FActorComponentTickFunction*) override { ++Ticks; }
    int32 Ticks = 0;
};

/** Ticks, and on request spawns a new actor or destroys another one from inside its tick. */
class ASpawningActor : public AActor
{
    OBJECT_BODY(ASpawningActor, AActor)
    ASpawningActor()
    {
        PrimaryActorTick.bCanEverTick = true;
        Counter = CreateDefaultSubobject<UCountingComponent>("Counter");
    }
    void Tick(float) override
    {
        ++Ticks;
        if (bSpawnOnNextTick)
        {
            // Each request is cleared as it is served, so it acts in one tick only. Here that
            // happens before the spawn.
            bSpawnOnNextTick = false;
            Spawned = GetWorld()->SpawnActor<ASpawningActor>();
        }
        if (bTickWorldOnNextTick)
        {
            // Cleared before the nested call: if the world did run it and reached this actor
            // again, the request would not repeat without end.
            bTickWorldOnNextTick = false;
            GetWorld()->Tick(LEVELTICK_All, 0.016f);
        }
        if (DestroyOnNextTick)
        {
            GetWorld()->DestroyActor(DestroyOnNextTick);
            DestroyOnNextTick = nullptr;
        }
    }
    UCountingComponent* Counter = nullptr;
    int32 Ticks = 0;
    bool bSpawnOnNextTick = false;
    bool bTickWorldOnNextTick = false;
    ASpawningActor* Spawned = nullptr;
    ASpawningActor* DestroyOnNextTick = nullptr;
};

// Gives each test a fresh world and tears it down afterwards, even when an ASSERT leaves the test
// early.
class WorldTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld("TickWorld");
        // World is a plain pointer, so the root set is what keeps the object alive until TearDown
        // removes it again.
        World->AddToRoot();
    }
    void TearDown() override
    {
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
    }
    UWorld* World = nullptr;
};

TEST_F(WorldTickTest, IdleFramesAllocateNothing)
{
    for (int32 Index = 0; Index < 20; ++Index)
    {
        World->SpawnActor<ASpawningActor>();
    }
    World->NotifyBeginPlay();
    World->Tick(LEVELTICK_All, 0.016f);  // the first frame sizes the snapshots
    World->SendAllEndOfFrameUpdates();

    GAllocations = 0;
    // Switched on after the warm-up frame and off before the checks, as the checks themselves may
    // allocate.
    GCountAllocations = true;
    for (int32 Frame = 0; Frame < 5; ++Frame)
    {
        World->Tick(LEVELTICK_All, 0.016f);
        World->SendAllEndOfFrameUpdates();
    }
    GCountAllocations = false;
    EXPECT_EQ(GAllocations.load(), 0);
    // One warm-up frame and five counted frames make 6 ticks, which proves that the idle frames
    // did tick the components.
    EXPECT_EQ(Cast<ASpawningActor>(World->GetActors().front().Get())->Counter->Ticks, 6);
}

TEST_F(WorldTickTest, ActorsSpawnedOrDestroyedDuringATickAreHandled)
{
    ASpawningActor* First = World->SpawnActor<ASpawningActor>();
    ASpawningActor* Victim = World->SpawnActor<ASpawningActor>();
    World->NotifyBeginPlay();

    First->bSpawnOnNextTick = true;
    // Victim was spawned after First, so it is still waiting for its turn when First destroys it.
    First->DestroyOnNextTick = Victim;
    First->bTickWorldOnNextTick = true;  // a world tick from inside a tick is refused
    // The raw Victim pointer must not be used after the tick; the weak one can still be asked
    // whether the object lives.
    const TWeakObjectPtr<ASpawningActor> WeakVictim(Victim);
    World->Tick(LEVELTICK_All, 0.016f);

    // The victim was removed before its turn in the same frame; the new actor joins from the next frame.
    EXPECT_FALSE(WeakVictim.IsValid());
    ASSERT_NE(First->Spawned, nullptr);
    EXPECT_TRUE(First->Spawned->HasActorBegunPlay());
    // Begun but not ticked: the spawned actor is in the world at once, yet this frame's walk does
    // not include it.
    EXPECT_EQ(First->Spawned->Ticks, 0);
    // First and the spawned actor remain, with the victim gone.
    ASSERT_EQ(World->GetActors().size(), 2u);

    EXPECT_EQ(First->Ticks, 1);
    // A nested tick that ran would have advanced the time to 0.032.
    EXPECT_NEAR(World->GetTimeSeconds(), 0.016, 1e-6);

    World->Tick(LEVELTICK_All, 0.016f);
    EXPECT_EQ(First->Ticks, 2);
    // One tick for the new actor against two for First, because it missed the frame in which it
    // was spawned.
    EXPECT_EQ(First->Spawned->Ticks, 1);
    EXPECT_EQ(First->Spawned->Counter->Ticks, 1);
}
} // namespace

BEGIN_OBJECT_CLASS(UCountingComponent, "EngineFrameworkTests")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(ASpawningActor, "EngineFrameworkTests")
END_OBJECT_CLASS()
