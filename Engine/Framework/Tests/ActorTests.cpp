/*
 * Exercises actor spawning, play start, destruction, component attachment, ticking and hiding
 * against a real world. The test actor and its box components append a line to one shared event
 * list from their lifecycle overrides, and a test compares that list with the expected sequence.
 * The fixture empties the list and makes a new world before a test, then destroys the actors left
 * in it afterwards. Ticking is measured differently, by summing the delta times each object
 * receives. A test that checks only part of a sequence clears the list just before the step it
 * looks at.
 */
#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

namespace
{
// The list is a function-local static, so it is built on first use and outlives each test.
// Whatever one test logs stays until someone clears it.
std::vector<FString>& Events()
{
    static std::vector<FString> List;
    return List;
}

class UTestBoxComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UTestBoxComponent, UPrimitiveComponent)

    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        // A cube reaching 10 units from the component's origin, moved by its transform. The bounds
        // figures in the attachment test follow from this half size.
        return FBoxSphereBounds(FBox(FVector(-10, -10, -10), FVector(10, 10, 10))).TransformBy(LocalToWorld);
    }
    void BeginPlay() override
    {
        UPrimitiveComponent::BeginPlay();
        Events().push_back("component BeginPlay");
    }
    // The sum shows whether the component was ticked at all. Nothing here turns ticking on for
    // this class, so the tick test expects it to stay at zero.
    void TickComponent(float DeltaTime, ELevelTick, FActorComponentTickFunction*) override { Ticked += DeltaTime; }
    float Ticked = 0.0f;
};

// An actor with a root box and a second box attached 100 units along the root's X axis. Both are
// made in the constructor, so the overrides may use the pointers from PostActorCreated onwards.
class ATestActor : public AActor
{
    OBJECT_BODY(ATestActor, AActor)

    ATestActor()
    {
        PrimaryActorTick.bCanEverTick = true;
        Box = CreateDefaultSubobject<UTestBoxComponent>("Box");
        SetRootComponent(Box);
        Child = CreateDefaultSubobject<UTestBoxComponent>("Child");
        Child->SetupAttachment(Box);
        Child->SetRelativeLocation(FVector(100, 0, 0));
    }
    void PostActorCreated() override { Events().push_back(FString("PostActorCreated registered=") + (Box->IsRegistered() ? "1" : "0")); }
    void OnConstruction(const FTransform&) override { Events().push_back("OnConstruction"); }
    void PostInitializeComponents() override { Events().push_back("PostInitializeComponents"); }
    void BeginPlay() override
    {
        // The parent call begins play on the components, so it must come before the log line for
        // their entries to precede the actor's own.
        AActor::BeginPlay();
        Events().push_back("BeginPlay");
    }
    void EndPlay(EEndPlayReason::Type Reason) override
    {
        Events().push_back(FString::Printf("EndPlay %d", int(Reason)));
        AActor::EndPlay(Reason);
    }
    void Destroyed() override { Events().push_back("Destroyed"); }
    void Tick(float DeltaSeconds) override { Ticked += DeltaSeconds; }

    UTestBoxComponent* Box = nullptr;
    UTestBoxComponent* Child = nullptr;
    float Ticked = 0.0f;
};

class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Destroying leftover actors in TearDown also logs events, so the list has to be emptied
        // before the next test starts.
        Events().clear();
        World = UWorld::CreateWorld("ActorTestWorld");
    }
    void TearDown() override
    {
        // Actors go first, while their world is still valid, because an actor is ended through its
        // world.
        World->DestroyAllActors();
        World->MarkAsGarbage();
        CollectGarbage();
    }
    TObjectPtr<UWorld> World;
};

TEST_F(WorldTest, SpawnRunsTheConstructionStepsInOrderAndPlaysWhenTheWorldPlays)
{
    ATestActor* Before = World->SpawnActor<ATestActor>();
    // The world has not begun play, so the spawn stops after PostInitializeComponents. The zero
    // shows that PostActorCreated runs before the components are registered, although they already
    // exist.
    EXPECT_EQ(Events(), (std::vector<FString>{"PostActorCreated registered=0", "OnConstruction", "PostInitializeComponents"}));
    EXPECT_TRUE(Before->Box->IsRegistered());
    EXPECT_FALSE(Before->HasActorBegunPlay());

    Events().clear();
    World->NotifyBeginPlay();
    // One entry for each of the two boxes, then the actor's.
    EXPECT_EQ(Events(), (std::vector<FString>{"component BeginPlay", "component BeginPlay", "BeginPlay"}));

    Events().clear();
    ATestActor* After = World->SpawnActor<ATestActor>(FVector(0, 0, 50), FRotator(0, 90, 0));
    ASSERT_NE(After, nullptr);
    EXPECT_TRUE(After->HasActorBegunPlay());
    EXPECT_EQ(Events().back(), "BeginPlay");
    EXPECT_EQ(After->GetWorld(), World.Get());
}

TEST_F(WorldTest, DestroyEndsPlayUnregistersAndLeavesOnlyStaleWeakPointers)
{
    World->NotifyBeginPlay();
    ATestActor* Actor = World->SpawnActor<ATestActor>();
    TWeakObjectPtr<ATestActor> WeakActor(Actor);
    TWeakObjectPtr<UTestBoxComponent> WeakBox(Actor->Box);
    // This strong reference keeps the box's memory alive, so its registration can still be read
    // after the actor is destroyed. The weak pointer to the same box must turn invalid regardless.
    TObjectPtr<UTestBoxComponent> KeptBox(Actor->Box);
    Events().clear();

    EXPECT_TRUE(Actor->Destroy());
    // Destroyed comes before EndPlay, and the end reason is logged as its integer value.
    EXPECT_EQ(Events(), (std::vector<FString>{"Destroyed", "EndPlay 0"}));
    EXPECT_FALSE(WeakActor.IsValid());
    EXPECT_FALSE(WeakBox.IsValid());
    EXPECT_FALSE(KeptBox->IsRegistered());
    EXPECT_TRUE(World->GetActors().empty());
    EXPECT_FALSE(TActorIterator<ATestActor>(World));
    KeptBox = nullptr;  // the component outlived its actor; releasing it must be safe
    CollectGarbage();
}

TEST_F(WorldTest, AttachedComponentsFollowTheirParent)
{
    ATestActor* Actor = World->SpawnActor<ATestActor>(FVector(10, 20, 30), FRotator(0, 90, 0));
    // Yaw 90 turns the child's +X offset onto +Y.
    const FVector ChildLocation = Actor->Child->GetComponentLocation();
    // The offset (100, 0, 0) turned by yaw 90 becomes (0, 100, 0), and adding the actor's (10, 20,
    // 30) gives (10, 120, 30).
    EXPECT_NEAR(ChildLocation.X, 10, 1e-6);
    EXPECT_NEAR(ChildLocation.Y, 120, 1e-6);
    EXPECT_NEAR(ChildLocation.Z, 30, 1e-6);

    // Only the location changes. The yaw stays, so the child now sits at (0, 100, 0).
    Actor->SetActorLocation(FVector(0, 0, 0));
    EXPECT_NEAR(Actor->Child->GetComponentLocation().Y, 100, 1e-6);

    UTestBoxComponent* Loose = NewObject<UTestBoxComponent>(Actor);
    Loose->SetWorldTransform(FTransform(FVector(500, 0, 0)));
    Loose->RegisterComponent();
    // Keeping the world transform means the relative one is worked out again, so the component
    // stays at X 500 under a parent that is itself offset and rotated.
    ASSERT_TRUE(Loose->AttachToComponent(Actor->Child, FAttachmentTransformRules::KeepWorldTransform));
    EXPECT_NEAR(Loose->GetComponentLocation().X, 500, 1e-6);
    EXPECT_FALSE(Actor->Box->AttachToComponent(Loose, FAttachmentTransformRules::KeepRelativeTransform));  // a cycle

    // Passing true takes in components that do not collide. The root and child boxes span X from
    // -10 to 10 and the loose one from 490 to 510, so the union runs from -10 to 510.
    const FBox Bounds = Actor->GetComponentsBoundingBox(true);
    ASSERT_TRUE(Bounds.IsValid);
    EXPECT_NEAR(Bounds.Min.X, -10, 1e-6);
    EXPECT_NEAR(Bounds.Max.X, 510, 1e-6);
}

TEST_F(WorldTest, TickRespectsEnabledFlagsAndIntervals)
{
    ATestActor* Fast = World->SpawnActor<ATestActor>();
    ATestActor* Slow = World->SpawnActor<ATestActor>();
    ATestActor* Off = World->SpawnActor<ATestActor>();
    Slow->PrimaryActorTick.TickInterval = 0.1f;
    World->NotifyBeginPlay();
    Off->SetActorTickEnabled(false);
    for (int32 Frame = 0; Frame < 5; ++Frame)
    {
        World->Tick(LEVELTICK_All, 0.05f);
    }
    EXPECT_FLOAT_EQ(Fast->Ticked, 0.25f);
    // Five frames of 0.05 make 0.25 seconds. Two intervals of 0.1 account for 0.2, and the
    // remaining 0.05 is too short for a third tick.
    EXPECT_NEAR(Slow->Ticked, 0.2f, 1e-5);  // twice, each with the time since its last tick
    EXPECT_FLOAT_EQ(Off->Ticked, 0.0f);
    EXPECT_FLOAT_EQ(Fast->Box->Ticked, 0.0f);  // components tick only when they can
    EXPECT_NEAR(World->GetTimeSeconds(), 0.25, 1e-6);
}
}

// The classes live in an unnamed namespace, so these definitions have to stay in the same source
// file.
BEGIN_OBJECT_CLASS(UTestBoxComponent, "EngineFrameworkTests")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(ATestActor, "EngineFrameworkTests")
END_OBJECT_CLASS()

TEST_F(WorldTest, AnActorHiddenInGameHidesEveryComponentWhateverItsOwnFlags)
{
    ATestActor* Actor = World->SpawnActor<ATestActor>();
    ASSERT_TRUE(Actor->Box->IsVisible() && Actor->Child->IsVisible());
    Actor->SetActorHiddenInGame(true);
    EXPECT_FALSE(Actor->Box->IsVisible());
    EXPECT_FALSE(Actor->Child->IsVisible());
    // Hiding the actor changes the result of IsVisible but not the stored flag, which is why
    // showing the actor again brings the child back without touching it.
    EXPECT_TRUE(Actor->Child->GetVisibleFlag()) << "the component's own flag stays";
    Actor->SetActorHiddenInGame(false);
    EXPECT_TRUE(Actor->Child->IsVisible());
    // Hiding works per component as well: the attached child disappears while its parent box
    // remains visible.
    Actor->Child->SetHiddenInGame(true);
    EXPECT_FALSE(Actor->Child->IsVisible());
    EXPECT_TRUE(Actor->Box->IsVisible());
}
