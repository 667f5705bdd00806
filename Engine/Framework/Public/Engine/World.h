#pragma once

// UWorld: the actors of one play session, their spawning, ticking and destruction, and the
// game instance and game mode that run it.

#include "GameFramework/Actor.h"

#include <memory>

class AGameModeBase;
class APlayerController;
class FSceneInterface;
class ULevel;

struct FActorSpawnParameters
{
    FName Name;
    AActor* Owner = nullptr;
    EObjectFlags ObjectFlags = RF_Transactional;
    /** Leave the spawn before construction; FinishSpawning completes it. */
    bool bDeferConstruction = false;
};

class UWorld : public UObject
{
    OBJECT_BODY(UWorld, UObject)

    /** A world in its own package "/Game/<Name>", with its persistent level. */
    static UWorld* CreateWorld(FName WorldName, UGameInstance* GameInstance = nullptr);

    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
    ULevel* GetCurrentLevel() const;

    /** Makes an actor of Class at the transform: PostActorCreated, root placed, components registered,
        OnConstruction, PostInitializeComponents, and BeginPlay when the world already plays. Null for an
        abstract class or one that is not an actor. */
    AActor* SpawnActor(UClass* Class, const FTransform& Transform = FTransform::Identity,
                       const FActorSpawnParameters& Parameters = FActorSpawnParameters());
    template <typename T>
    T* SpawnActor(UClass* Class = nullptr, const FTransform& Transform = FTransform::Identity,
                  const FActorSpawnParameters& Parameters = FActorSpawnParameters())
    {
        return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), Transform, Parameters));
    }
    template <typename T>
    T* SpawnActor(const FVector& Location, const FRotator& Rotation,
                  const FActorSpawnParameters& Parameters = FActorSpawnParameters())
    {
        return SpawnActor<T>(T::StaticClass(), FTransform(Rotation, Location), Parameters);
    }
    /** Completes a spawn made with bDeferConstruction. */
    void FinishSpawning(AActor* Actor, const FTransform& Transform);
    /** Destroyed, EndPlay (when it played), components unregistered, removed, marked as garbage. */
    bool DestroyActor(AActor* Actor);

    /** The live actors, in spawn order. */
    const std::vector<TObjectPtr<AActor>>& GetActors() const { return Actors; }

    /** Starts play: every actor begins play (the game mode's StartPlay calls this). */
    void NotifyBeginPlay();
    bool HasBegunPlay() const { return bBegunPlay; }
    /** Ends play for every actor that plays. */
    void EndPlay(EEndPlayReason::Type Reason);
    /** Ticks the actors and components that tick, in spawn order, and advances the world's time. */
    void Tick(ELevelTick TickType, float DeltaSeconds);
    /** Remakes the render state of components that asked for it (end of frame). */
    void SendAllEndOfFrameUpdates();
    /** Destroys every actor (when the world is torn down). */
    void DestroyAllActors();

    double GetTimeSeconds() const { return TimeSeconds; }
    float GetDeltaSeconds() const { return DeltaSeconds; }

    UGameInstance* GetGameInstance() const { return OwningGameInstance; }
    void SetGameInstance(UGameInstance* GameInstance) { OwningGameInstance = GameInstance; }
    AGameModeBase* GetAuthGameMode() const;
    void SetGameMode(AGameModeBase* GameMode);
    APlayerController* GetFirstPlayerController() const;
    void AddController(APlayerController* Controller);

    /** Runs a console command ("t.MaxFPS 60"); false when no command has that name. */
    bool Exec(const char* Command);

    /** The renderer's scene, when there is one (not owned). */
    FSceneInterface* Scene = nullptr;

    /** Components whose render state must be remade at the end of the frame. */
    void MarkComponentRenderStateDirty(UActorComponent* Component);

private:
    void RegisterAndConstruct(AActor* Actor, const FTransform& Transform);

    TObjectPtr<ULevel> PersistentLevel;
    std::vector<TObjectPtr<AActor>> Actors;
    // Tick walks snapshots, since ticks may spawn or destroy actors and components; the snapshots
    // keep their storage between frames so that an idle frame allocates nothing.
    std::vector<TObjectPtr<AActor>> TickActorsSnapshot;
    std::vector<UActorComponent*> TickComponentsSnapshot;
    std::vector<TWeakObjectPtr<UActorComponent>> DirtyRenderState;
    std::vector<TWeakObjectPtr<UActorComponent>> DirtyRenderStateInFlight;
    std::vector<TWeakObjectPtr<APlayerController>> PlayerControllers;
    UGameInstance* OwningGameInstance = nullptr;
    TObjectPtr<AGameModeBase> AuthorityGameMode;
    double TimeSeconds = 0.0;
    float DeltaSeconds = 0.0f;
    bool bBegunPlay = false;
    bool bTicking = false;
};
