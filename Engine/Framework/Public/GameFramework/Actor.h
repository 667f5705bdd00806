#pragma once

// AActor: a thing placed in a world, made of components; its root component carries its
// transform. Spawn actors with UWorld::SpawnActor and end them with Destroy.

#include "Components/SceneComponent.h"

class UGameInstance;
class ULevel;

class AActor : public UObject
{
    OBJECT_BODY(AActor, UObject)

    AActor();

    UWorld* GetWorld() const override;
    ULevel* GetLevel() const;
    UGameInstance* GetGameInstance() const;

    USceneComponent* GetRootComponent() const { return RootComponent; }
    /** False when the component belongs to another actor. */
    bool SetRootComponent(USceneComponent* NewRoot);

    FTransform GetActorTransform() const;
    FVector GetActorLocation() const;
    FRotator GetActorRotation() const;
    FQuat GetActorQuat() const;
    FVector GetActorScale3D() const;
    FVector GetActorForwardVector() const;
    FVector GetActorRightVector() const;
    FVector GetActorUpVector() const;
    /** Moves the root component; false without one. Sweeping is not simulated. */
    bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, void* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
    bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, void* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
    void SetActorScale3D(const FVector& NewScale);
    /** Where the actor looks from; the actor's location and rotation unless a subclass says otherwise. */
    virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

    void SetActorHiddenInGame(bool bNewHidden);
    bool IsHidden() const { return bHidden; }

    /** Every component of this actor, in the order they were made. */
    void GetComponents(std::vector<UActorComponent*>& Out) const;
    template <typename T>
    void GetComponents(std::vector<T*>& Out) const;
    template <typename T>
    T* FindComponentByClass() const;
    void RegisterAllComponents();
    void UnregisterAllComponents(bool bForReregister = false);
    /** The union of the registered primitive components' bounds (only colliding ones unless
        bNonColliding); invalid when there are none. */
    FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;
    void GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent,
                        bool bIncludeFromChildActors = false) const;

    /** Ends the actor through its world (Destroyed, EndPlay, components unregistered, garbage). */
    bool Destroy();
    bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
    bool HasActorBegunPlay() const { return bActorHasBegunPlay; }

    void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }
    bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }

    /** Runs BeginPlay once. */
    void DispatchBeginPlay();
    /** Runs EndPlay once, for an actor that has begun play. */
    void RouteEndPlay(EEndPlayReason::Type Reason);

    /** Right after the world made the actor, before its components are registered. */
    virtual void PostActorCreated() {}
    /** After the components are registered and the spawn transform applied. */
    virtual void OnConstruction(const FTransform& Transform) { (void)Transform; }
    virtual void PostInitializeComponents() {}
    /** Starts play: the registered components begin play too. Overrides call the parent first. */
    virtual void BeginPlay();
    virtual void EndPlay(EEndPlayReason::Type Reason);
    virtual void Tick(float DeltaSeconds) { (void)DeltaSeconds; }
    /** When Destroy begins, before EndPlay. */
    virtual void Destroyed() {}

    void BeginDestroy() override;

    FActorTickFunction PrimaryActorTick;

protected:
    TObjectPtr<USceneComponent> RootComponent;

private:
    friend class UActorComponent;
    friend class UWorld;

    void AddOwnedComponent(UActorComponent* Component);
    void RemoveOwnedComponent(UActorComponent* Component);

    std::vector<UActorComponent*> OwnedComponents;  // owned as inners; the list only orders them
    bool bHidden = false;
    bool bActorHasBegunPlay = false;
    bool bActorIsBeingDestroyed = false;
    bool bHasEndedPlay = false;
};

template <typename T>
void AActor::GetComponents(std::vector<T*>& Out) const
{
    Out.clear();
    for (UActorComponent* Component : OwnedComponents)
    {
        if (T* Typed = Cast<T>(Component))
        {
            Out.push_back(Typed);
        }
    }
}

template <typename T>
T* AActor::FindComponentByClass() const
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (T* Typed = Cast<T>(Component))
        {
            return Typed;
        }
    }
    return nullptr;
}
