#pragma once

// UActorComponent: a part of an actor. A component is registered with its actor's world to take
// part in it (ticking, render state); it begins play with its actor.

#include "Engine/EngineTypes.h"
#include "UObject/ObjectGlobals.h"

class AActor;
class UWorld;

class UActorComponent : public UObject
{
    OBJECT_BODY(UActorComponent, UObject)

    UActorComponent();

    /** The actor this component belongs to (its outer actor). */
    AActor* GetOwner() const { return OwnerPrivate; }
    UWorld* GetWorld() const override;

    /** Registers with the owner's world: OnRegister, render state, and BeginPlay when the owner already
        plays. Nothing happens without a world or when already registered. */
    void RegisterComponent();
    void UnregisterComponent();
    bool IsRegistered() const { return bRegistered; }
    /** Unregisters, leaves the owner and marks the component as garbage. */
    virtual void DestroyComponent(bool bPromoteChildren = false);
    bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

    virtual void BeginPlay();
    virtual void EndPlay(EEndPlayReason::Type Reason);
    bool HasBegunPlay() const { return bHasBegunPlay; }
    /** Per-frame work of components whose PrimaryComponentTick can tick. */
    virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);
    void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
    bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }

    void Activate(bool bReset = false);
    void Deactivate();
    bool IsActive() const { return bIsActive; }

    /** Asks for the render state to be made again at the end of the frame (or at once with
        RecreateRenderState). */
    void MarkRenderStateDirty();
    bool IsRenderStateDirty() const { return bRenderStateDirty; }
    bool IsRenderStateCreated() const { return bRenderStateCreated; }
    void RecreateRenderState();

    void PostInitProperties() override;
    void BeginDestroy() override;

    FActorComponentTickFunction PrimaryComponentTick;

protected:
    virtual void OnRegister() {}
    virtual void OnUnregister() {}
    /** Whether this component has anything to draw. */
    virtual bool ShouldCreateRenderState() const { return false; }
    virtual void CreateRenderState() {}
    virtual void DestroyRenderState() {}

private:
    friend class AActor;
    friend class UWorld;

    AActor* OwnerPrivate = nullptr;
    UWorld* WorldPrivate = nullptr;
    bool bRegistered = false;
    bool bHasBegunPlay = false;
    bool bIsBeingDestroyed = false;
    bool bIsActive = true;
    bool bRenderStateCreated = false;
    bool bRenderStateDirty = false;
};
