/*
 * Owns the actors and drives them through spawning, play, ticking and destruction. Actors holds
 * strong references, and loops that run actor code walk a copy, because that code may spawn or
 * destroy. bBegunPlay decides whether a new actor begins play at once or waits for
 * NotifyBeginPlay. Components with outdated render state queue up through
 * MarkComponentRenderStateDirty, and SendAllEndOfFrameUpdates rebuilds them in one pass after the
 * changes.
 */
#include "Engine/World.h"

#include "Engine/Level.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(ULevel, "Engine")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UWorld, "Engine")
    OBJECT_PROPERTY(PersistentLevel)
END_OBJECT_CLASS()

DEFINE_LOG_CATEGORY_STATIC(LogWorld, Log, All);

UWorld* UWorld::CreateWorld(FName WorldName, UGameInstance* GameInstance)
{
    const FString Name = WorldName.IsNone() ? FString("World") : WorldName.ToString();
    UPackage* Package = CreatePackage(*(FString("/Game/") + Name));
    UWorld* World = NewObject<UWorld>(Package, FName(Name));
    // The level is created here because SpawnActor uses it as the outer of each actor.
    World->PersistentLevel = NewObject<ULevel>(World, FName("PersistentLevel"));
    World->PersistentLevel->OwningWorld = World;
    World->OwningGameInstance = GameInstance;
    return World;
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters)
{
    if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
    {
        UE_LOG(LogWorld, Warning, "SpawnActor failed: %s is not a concrete actor class",
               Class ? *Class->GetName() : "(null)");
        return nullptr;
    }
    AActor* Actor = NewObject<AActor>(PersistentLevel, Class, Parameters.Name, Parameters.ObjectFlags);
    if (!Actor)
    {
        return nullptr;
    }
    Actors.emplace_back(Actor);
    Actor->PostActorCreated();
    // A deferred actor is already listed but has no registered components, so the caller can set
    // it up first. FinishSpawning then does the rest and should be called once, since it repeats
    // all steps each time.
    if (!Parameters.bDeferConstruction)
    {
        RegisterAndConstruct(Actor, Transform);
    }
    return Actor;
}

void UWorld::FinishSpawning(AActor* Actor, const FTransform& Transform)
{
    if (Actor && Actor->GetWorld() == this && !Actor->IsActorBeingDestroyed())
    {
        RegisterAndConstruct(Actor, Transform);
    }
}

void UWorld::RegisterAndConstruct(AActor* Actor, const FTransform& Transform)
{
    // The root is placed before registration, so components register and OnConstruction runs with
    // the actor at its final location.
    if (USceneComponent* Root = Actor->GetRootComponent())
    {
        Root->SetWorldTransform(Transform);
    }
    Actor->RegisterAllComponents();
    Actor->OnConstruction(Transform);
    Actor->PostInitializeComponents();
    // Before play starts, actors wait here and NotifyBeginPlay reaches them through the list.
    if (bBegunPlay)
    {
        Actor->DispatchBeginPlay();
    }
}

bool UWorld::DestroyActor(AActor* Actor)
{
    if (!Actor || Actor->GetWorld() != this)
    {
        return false;
    }
    // Reached when Destroyed or an end-play handler destroys the same actor again; the flag set
    // below stops the recursion.
    if (Actor->IsActorBeingDestroyed())
    {
        return true;
    }
    Actor->bActorIsBeingDestroyed = true;
    // The notifications come before unregistering, so handlers still find the components
    // registered.
    Actor->Destroyed();
    Actor->RouteEndPlay(EEndPlayReason::Destroyed);
    Actor->UnregisterAllComponents();
    // Keep the actor's memory until we are done with it: the world's list holds the last strong reference.
    TObjectPtr<AActor> Keep(Actor);
    std::erase_if(Actors, [Actor](const TObjectPtr<AActor>& Entry) { return Entry.Get() == Actor; });
    // From here on IsValid fails, which makes loops over older snapshots skip the actor.
    Actor->MarkAsGarbage();
    return true;
}

void UWorld::NotifyBeginPlay()
{
    if (bBegunPlay)
    {
        return;
    }
    // Set before the loop: an actor spawned by another's BeginPlay is not in the snapshot and
    // begins play through RegisterAndConstruct instead.
    bBegunPlay = true;
    // Not per frame, and possibly reached from inside a tick: a snapshot of its own leaves the tick's intact.
    const std::vector<TObjectPtr<AActor>> Snapshot = Actors;
    for (const TObjectPtr<AActor>& Actor : Snapshot)
    {
        // An earlier actor's BeginPlay may have destroyed this one; the snapshot keeps its memory,
        // not its validity.
        if (IsValid(Actor))
        {
            Actor->DispatchBeginPlay();
        }
    }
}

void UWorld::EndPlay(EEndPlayReason::Type Reason)
{
    const std::vector<TObjectPtr<AActor>> Snapshot = Actors;
    for (const TObjectPtr<AActor>& Actor : Snapshot)
    {
        if (IsValid(Actor))
        {
            Actor->RouteEndPlay(Reason);
        }
    }
    // Allows a later NotifyBeginPlay to start play again.
    bBegunPlay = false;
}

void UWorld::Tick(ELevelTick TickType, float InDeltaSeconds)
{
    if (bTicking)
    {
        return;  // a tick reached from inside a tick would overwrite the snapshots being walked
    }
    DeltaSeconds = InDeltaSeconds;
    TimeSeconds += InDeltaSeconds;
    // Time has already advanced, but no actor ticks and no tick interval accumulates in these
    // modes.
    if (TickType == LEVELTICK_TimeOnly || TickType == LEVELTICK_PauseTick)
    {
        return;
    }
    // Adds up frame time per tick function and reports when its interval has passed. With an
    // interval of 0.1 and frames of 0.04 it fires on the third frame with a delta of 0.12, then
    // restarts from 0 without carrying over the extra 0.02. An interval of 0 fires every frame.
    const auto IsDue = [InDeltaSeconds](FTickFunction& Function, float& OutDelta) {
        if (!Function.IsTickFunctionEnabled())
        {
            return false;
        }
        Function.SinceLastTick += InDeltaSeconds;
        // The small tolerance accepts a float sum that lands just under the interval.
        if (Function.SinceLastTick + 1e-6f < Function.TickInterval)
        {
            return false;
        }
        OutDelta = Function.SinceLastTick;
        Function.SinceLastTick = 0.0f;
        return true;
    };
    bTicking = true;
    // Copying into storage kept from earlier frames allocates only when the actor count grew.
    TickActorsSnapshot = Actors;
    for (const TObjectPtr<AActor>& Actor : TickActorsSnapshot)
    {
        // Ticks earlier in this frame may have destroyed the actor; actors they spawned are not in
        // the snapshot and wait for the next frame.
        if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !Actor->HasActorBegunPlay())
        {
            continue;
        }
        float Delta = 0.0f;
        if (IsDue(Actor->PrimaryActorTick, Delta))
        {
            Actor->Tick(Delta);
        }
        // Collected after the actor's own tick, so components it just added are included.
        // Components are considered even when the actor's tick is disabled or not yet due.
        Actor->GetComponents(TickComponentsSnapshot);
        for (UActorComponent* Component : TickComponentsSnapshot)
        {
            // IsDue stands last because it uses up the accumulated time; a component failing the
            // other tests keeps its time.
            if (IsValid(Component) && Component->IsRegistered() && Component->HasBegunPlay() &&
                IsDue(Component->PrimaryComponentTick, Delta))
            {
                Component->TickComponent(Delta, TickType, &Component->PrimaryComponentTick);
            }
        }
    }
    // Drops the strong references, so destroyed actors are not held until the next frame; clearing
    // keeps the storage.
    TickActorsSnapshot.clear();
    bTicking = false;
}

void UWorld::MarkComponentRenderStateDirty(UActorComponent* Component)
{
    // Held weakly and without a duplicate check: entries that are gone or no longer dirty are
    // sorted out when the list is processed.
    DirtyRenderState.emplace_back(Component);
}

void UWorld::SendAllEndOfFrameUpdates()
{
    // Recreating may mark components dirty again: those wait in the emptied list for the next frame.
    // Both lists keep their storage, so frames with updates do not allocate either.
    DirtyRenderStateInFlight.swap(DirtyRenderState);
    for (const TWeakObjectPtr<UActorComponent>& Weak : DirtyRenderStateInFlight)
    {
        if (UActorComponent* Component = Weak.Get(); Component && Component->IsRenderStateDirty())
        {
            Component->RecreateRenderState();
        }
    }
    DirtyRenderStateInFlight.clear();
}

void UWorld::DestroyAllActors()
{
    // DestroyActor erases from Actors, so the loop needs its own list.
    const std::vector<TObjectPtr<AActor>> Snapshot = Actors;
    for (const TObjectPtr<AActor>& Actor : Snapshot)
    {
        DestroyActor(Actor);
    }
    AuthorityGameMode = nullptr;
    PlayerControllers.clear();
}

APlayerController* UWorld::GetFirstPlayerController() const
{
    for (const TWeakObjectPtr<APlayerController>& Controller : PlayerControllers)
    {
        // Controllers that have been destroyed stay in the list as dead entries, so the first one
        // still alive is returned.
        if (Controller.IsValid())
        {
            return Controller.Get();
        }
    }
    return nullptr;
}

void UWorld::AddController(APlayerController* Controller)
{
    PlayerControllers.emplace_back(Controller);
}

bool UWorld::Exec(const char* Command)
{
    // The console manager is shared by the whole process, so a command is not limited to this
    // world.
    return IConsoleManager::Get().ProcessUserConsoleInput(Command);
}

ULevel* UWorld::GetCurrentLevel() const
{
    return PersistentLevel;
}

AGameModeBase* UWorld::GetAuthGameMode() const
{
    return AuthorityGameMode;
}

void UWorld::SetGameMode(AGameModeBase* GameMode)
{
    AuthorityGameMode = GameMode;
}
