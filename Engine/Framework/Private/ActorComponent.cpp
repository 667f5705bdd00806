/*
 * Takes a component from creation through registration, render state and play to destruction.
 * PostInitProperties ties it to an actor, and RegisterComponent needs that actor to be in a world.
 * Flags record each stage reached, so repeated calls do nothing and teardown undoes only what was
 * done. Changes to the look go through MarkRenderStateDirty, which tells the world, and
 * RecreateRenderState then rebuilds.
 */
#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UActorComponent, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

UActorComponent::UActorComponent()
{
    PrimaryComponentTick.bCanEverTick = false;
}

void UActorComponent::PostInitProperties()
{
    UObject::PostInitProperties();
    // The owner is the nearest actor in the chain of outers. A component created without one has
    // no owner and cannot be registered.
    OwnerPrivate = GetTypedOuter<AActor>();
    if (OwnerPrivate)
    {
        OwnerPrivate->AddOwnedComponent(this);
    }
}

UWorld* UActorComponent::GetWorld() const
{
    if (WorldPrivate)
    {
        return WorldPrivate;
    }
    return OwnerPrivate ? OwnerPrivate->GetWorld() : nullptr;
}

void UActorComponent::RegisterComponent()
{
    UWorld* World = OwnerPrivate ? OwnerPrivate->GetWorld() : nullptr;
    if (bRegistered || !World || IsGarbage())
    {
        return;
    }
    // World and flag are set before OnRegister, so overrides can use GetWorld and a nested call
    // returns at the check above.
    WorldPrivate = World;
    bRegistered = true;
    PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled);
    OnRegister();
    if (ShouldCreateRenderState())
    {
        CreateRenderState();
        bRenderStateCreated = true;
    }
    // A component added to an actor already in play has missed the loop in AActor::BeginPlay, so
    // it starts here.
    if (OwnerPrivate->HasActorBegunPlay() && !bHasBegunPlay)
    {
        BeginPlay();
    }
}

void UActorComponent::UnregisterComponent()
{
    if (!bRegistered)
    {
        return;
    }
    // Undoes registration in reverse order; the world pointer goes last because the steps before
    // it may still need it.
    if (bRenderStateCreated)
    {
        DestroyRenderState();
        bRenderStateCreated = false;
    }
    bRenderStateDirty = false;
    OnUnregister();
    bRegistered = false;
    WorldPrivate = nullptr;
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
    (void)bPromoteChildren;
    if (bIsBeingDestroyed)
    {
        return;
    }
    // Set first, so a second call from EndPlay or OnUnregister returns at once.
    bIsBeingDestroyed = true;
    if (bHasBegunPlay)
    {
        EndPlay(EEndPlayReason::Destroyed);
    }
    UnregisterComponent();
    if (OwnerPrivate)
    {
        OwnerPrivate->RemoveOwnedComponent(this);
    }
    MarkAsGarbage();
}

void UActorComponent::BeginDestroy()
{
    UnregisterComponent();
    if (OwnerPrivate)
    {
        OwnerPrivate->RemoveOwnedComponent(this);
        OwnerPrivate = nullptr;
    }
    UObject::BeginDestroy();
}

void UActorComponent::BeginPlay()
{
    bHasBegunPlay = true;
}

void UActorComponent::EndPlay(EEndPlayReason::Type Reason)
{
    (void)Reason;
    bHasBegunPlay = false;
}

void UActorComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
    (void)DeltaTime;
    (void)TickType;
    (void)ThisTickFunction;
}

void UActorComponent::Activate(bool bReset)
{
    (void)bReset;
    bIsActive = true;
}

void UActorComponent::Deactivate()
{
    bIsActive = false;
}

void UActorComponent::MarkRenderStateDirty()
{
    // The world is told once per rebuild; further changes are ignored until the dirty flag is
    // cleared.
    if (bRegistered && bRenderStateCreated && !bRenderStateDirty)
    {
        bRenderStateDirty = true;
        if (UWorld* World = GetWorld())
        {
            World->MarkComponentRenderStateDirty(this);
        }
    }
}

void UActorComponent::RecreateRenderState()
{
    // Cleared even when there is nothing to rebuild, or later changes would be taken as already
    // reported.
    bRenderStateDirty = false;
    if (!bRegistered)
    {
        return;
    }
    if (bRenderStateCreated)
    {
        DestroyRenderState();
        bRenderStateCreated = false;
    }
    // Asked again after the old state is gone, so a component that no longer wants one ends up
    // without.
    if (ShouldCreateRenderState())
    {
        CreateRenderState();
        bRenderStateCreated = true;
    }
}
