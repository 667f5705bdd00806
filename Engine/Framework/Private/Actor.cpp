/*
 * Implements an actor's place in the world, its component list and its life from registration to
 * destruction. The actor stores no transform of its own: getters read the root component and
 * setters write to it. Registration, play and teardown pass through OwnedComponents, using a copy
 * of the list wherever components may be added or removed on the way. DispatchBeginPlay and
 * RouteEndPlay guard BeginPlay and EndPlay with flags, and BeginDestroy cuts the links in both
 * directions.
 */
#include "GameFramework/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(AActor, "Engine")
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(RootComponent)
END_OBJECT_CLASS()

AActor::AActor()
{
    // A subclass that wants to tick sets this to true in its own constructor, which runs after
    // this one.
    PrimaryActorTick.bCanEverTick = false;
}

// Found through the chain of outers, so an actor created outside a world gets null.
UWorld* AActor::GetWorld() const
{
    return GetTypedOuter<UWorld>();
}

ULevel* AActor::GetLevel() const
{
    return GetTypedOuter<ULevel>();
}

UGameInstance* AActor::GetGameInstance() const
{
    UWorld* World = GetWorld();
    return World ? World->GetGameInstance() : nullptr;
}

// A component owned by another actor is refused. Null is accepted and leaves the actor without a
// transform.
bool AActor::SetRootComponent(USceneComponent* NewRoot)
{
    if (NewRoot && NewRoot->GetOwner() != this)
    {
        return false;
    }
    RootComponent = NewRoot;
    return true;
}

// Without a root the actor reads as identity, so the getters built on this need no null check.
FTransform AActor::GetActorTransform() const
{
    return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorLocation() const
{
    return GetActorTransform().GetLocation();
}

FRotator AActor::GetActorRotation() const
{
    return GetActorTransform().GetRotation().Rotator();
}

FQuat AActor::GetActorQuat() const
{
    return GetActorTransform().GetRotation();
}

FVector AActor::GetActorScale3D() const
{
    return GetActorTransform().GetScale3D();
}

FVector AActor::GetActorForwardVector() const
{
    return GetActorQuat().GetAxisX();
}

FVector AActor::GetActorRightVector() const
{
    return GetActorQuat().GetAxisY();
}

FVector AActor::GetActorUpVector() const
{
    return GetActorQuat().GetAxisZ();
}

// Places the root straight at the new transform and leaves OutSweepHitResult as the caller passed
// it. False means there is no root to move.
bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, void* OutSweepHitResult, ETeleportType Teleport)
{
    (void)bSweep;
    (void)OutSweepHitResult;
    (void)Teleport;
    if (!RootComponent)
    {
        return false;
    }
    RootComponent->SetWorldTransform(NewTransform);
    return true;
}

// Reads the whole transform and replaces one part, so rotation and scale are kept.
bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, void* OutSweepHitResult, ETeleportType Teleport)
{
    FTransform Transform = GetActorTransform();
    Transform.SetLocation(NewLocation);
    return SetActorTransform(Transform, bSweep, OutSweepHitResult, Teleport);
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport)
{
    return SetActorRotation(NewRotation.Quaternion(), Teleport);
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport)
{
    FTransform Transform = GetActorTransform();
    Transform.SetRotation(NewRotation);
    return SetActorTransform(Transform, false, nullptr, Teleport);
}

void AActor::SetActorScale3D(const FVector& NewScale)
{
    if (RootComponent)
    {
        RootComponent->SetWorldScale3D(NewScale);
    }
}

void AActor::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    OutLocation = GetActorLocation();
    OutRotation = GetActorRotation();
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
    // An unchanged value returns early, which spares every component a rebuild of its render
    // state.
    if (bHidden == bNewHidden)
    {
        return;
    }
    bHidden = bNewHidden;
    for (UActorComponent* Component : OwnedComponents)
    {
        Component->MarkRenderStateDirty();
    }
}

void AActor::GetComponents(std::vector<UActorComponent*>& Out) const
{
    Out = OwnedComponents;
}

void AActor::RegisterAllComponents()
{
    // Parents first, so that attached children take their parent's world transform.
    if (RootComponent)
    {
        RootComponent->RegisterComponent();
    }
    // The root comes up again here, but RegisterComponent returns at once for a registered
    // component. The loop runs over a copy because OnRegister may create components, which would
    // invalidate iterators into the list; such newcomers are not visited.
    for (UActorComponent* Component : std::vector<UActorComponent*>(OwnedComponents))
    {
        Component->RegisterComponent();
    }
}

void AActor::UnregisterAllComponents(bool bForReregister)
{
    (void)bForReregister;
    for (UActorComponent* Component : std::vector<UActorComponent*>(OwnedComponents))
    {
        Component->UnregisterComponent();
    }
}

// Merges the bounds of registered primitives only. If none qualifies, the box stays invalid, so
// callers must check IsValid.
FBox AActor::GetComponentsBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const
{
    (void)bIncludeFromChildActors;
    FBox Box(ForceInit);
    for (UActorComponent* Component : OwnedComponents)
    {
        const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
        if (Primitive && Primitive->IsRegistered() &&
            (bNonColliding || Primitive->GetCollisionEnabled() != ECollisionEnabled::NoCollision))
        {
            Box += Primitive->Bounds.GetBox();
        }
    }
    return Box;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent,
                            bool bIncludeFromChildActors) const
{
    // The flag changes sense between the two methods: asking for colliding components only means
    // passing false for bNonColliding. An invalid box is reported as zero origin and extent.
    const FBox Box = GetComponentsBoundingBox(!bOnlyCollidingComponents, bIncludeFromChildActors);
    OutOrigin = Box.IsValid ? Box.GetCenter() : FVector(0, 0, 0);
    OutBoxExtent = Box.IsValid ? Box.GetExtent() : FVector(0, 0, 0);
}

bool AActor::Destroy()
{
    UWorld* World = GetWorld();
    return World ? World->DestroyActor(this) : false;
}

void AActor::DispatchBeginPlay()
{
    if (!bActorHasBegunPlay && !bActorIsBeingDestroyed)
    {
        // Set before BeginPlay runs, so a nested call does nothing and a component registered
        // meanwhile sees that play has begun and starts itself.
        bActorHasBegunPlay = true;
        bHasEndedPlay = false;
        BeginPlay();
    }
}

void AActor::RouteEndPlay(EEndPlayReason::Type Reason)
{
    if (bActorHasBegunPlay && !bHasEndedPlay)
    {
        // Set before the call, so ending play again from inside EndPlay has no effect.
        bHasEndedPlay = true;
        EndPlay(Reason);
    }
}

void AActor::BeginPlay()
{
    PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled);
    for (UActorComponent* Component : std::vector<UActorComponent*>(OwnedComponents))
    {
        // A component registered by an earlier one in this loop has already started in
        // RegisterComponent; the check keeps it from starting twice.
        if (Component->IsRegistered() && !Component->HasBegunPlay())
        {
            Component->BeginPlay();
        }
    }
}

void AActor::EndPlay(EEndPlayReason::Type Reason)
{
    for (UActorComponent* Component : std::vector<UActorComponent*>(OwnedComponents))
    {
        if (Component->HasBegunPlay())
        {
            Component->EndPlay(Reason);
        }
    }
    // Cleared once the components have ended, which lets DispatchBeginPlay start the actor again.
    // An override must call this version to get that.
    bActorHasBegunPlay = false;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
    // Adding a component twice keeps a single entry, so the loops above handle it once.
    if (std::find(OwnedComponents.begin(), OwnedComponents.end(), Component) == OwnedComponents.end())
    {
        OwnedComponents.push_back(Component);
    }
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
    std::erase(OwnedComponents, Component);
    // The root must not go on naming a component the actor no longer owns.
    if (RootComponent.GetObject() == Component)
    {
        RootComponent = nullptr;
    }
}

void AActor::BeginDestroy()
{
    // Components may outlive the actor through references of their own; they must not point back.
    for (UActorComponent* Component : std::vector<UActorComponent*>(OwnedComponents))
    {
        // Unregistering comes first, while OnUnregister can still reach the owner. With the
        // pointer cleared, the component's own BeginDestroy later skips its call into this actor.
        Component->UnregisterComponent();
        Component->OwnerPrivate = nullptr;
    }
    OwnedComponents.clear();
    RootComponent = nullptr;
    UObject::BeginDestroy();
}
