/*
 * Maintains a tree of transforms. Each component stores its location, rotation and scale relative
 * to its parent; ComponentToWorld is derived from them by UpdateComponentToWorld, which also
 * refreshes the bounds, notifies subclasses and descends into the children. World-space setters
 * first convert to parent space and then take the same path. AttachParent and AttachChildren
 * mirror each other, so each attach, detach or destroy must change both sides.
 */
#include "Components/SceneComponent.h"

#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(USceneComponent, "Engine")
    OBJECT_PROPERTY(bHiddenInGame)
    OBJECT_PROPERTY(Mobility)
    OBJECT_PROPERTY(BoundsScale)
END_OBJECT_CLASS()

void USceneComponent::SetupAttachment(USceneComponent* Parent, FName SocketName)
{
    (void)SocketName;
    // Meant for the time before registration: it only links the two components, and OnRegister
    // computes the world transform. A registered component is left unchanged and needs
    // AttachToComponent. A null Parent just unlinks.
    if (IsRegistered() || Parent == this)
    {
        return;
    }
    if (AttachParent)
    {
        AttachParent->RemoveChild(this);
    }
    AttachParent = Parent;
    if (Parent)
    {
        Parent->AddChild(this);
    }
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules, FName SocketName)
{
    (void)SocketName;
    if (!Parent || Parent == this)
    {
        return false;
    }
    // Walks up from the new parent; meeting this component means the parent is one of its own
    // descendants. Such a loop would make UpdateComponentToWorld recurse without end.
    for (USceneComponent* Walk = Parent; Walk; Walk = Walk->AttachParent)
    {
        if (Walk == this)
        {
            return false;  // no cycles
        }
    }
    const FTransform World = ComponentToWorld;
    if (AttachParent)
    {
        AttachParent->RemoveChild(this);
    }
    AttachParent = Parent;
    Parent->AddChild(this);
    switch (Rules.Rule)
    {
    case EAttachmentRule::KeepWorld:
        // At world X 100, under an unrotated and unscaled parent at X 30, the relative X becomes
        // 70 and the component stays put.
        SetRelativeFromTransform(World.GetRelativeTransform(Parent->GetComponentTransform()));
        break;
    case EAttachmentRule::SnapToTarget:
        SetRelativeFromTransform(FTransform::Identity);
        break;
    // The stored offset now counts from the new parent, so the component usually moves.
    case EAttachmentRule::KeepRelative:
        break;
    }
    UpdateComponentToWorld();
    return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& Rules)
{
    if (!AttachParent)
    {
        return;
    }
    const FTransform World = ComponentToWorld;
    AttachParent->RemoveChild(this);
    AttachParent = nullptr;
    if (Rules.bKeepWorld)
    {
        // Without a parent, relative and world space are the same. If bKeepWorld is false, the old
        // offset is simply read as a world transform.
        SetRelativeFromTransform(World);
    }
    UpdateComponentToWorld();
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const
{
    Out.clear();
    Out = AttachChildren;
    // Out grows while it is walked, which appends the descendants level by level. The loop uses an
    // index because each insert may move the array.
    for (size_t Index = 0; bIncludeAllDescendants && Index < Out.size(); ++Index)
    {
        const std::vector<USceneComponent*>& Grand = Out[Index]->AttachChildren;
        Out.insert(Out.end(), Grand.begin(), Grand.end());
    }
}

FRotator USceneComponent::GetComponentRotation() const
{
    return ComponentToWorld.GetRotation().Rotator();
}

FTransform USceneComponent::GetRelativeTransform() const
{
    return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

// Writes the stored values only; callers must follow with UpdateComponentToWorld. Passing through
// a quaternion can return other angles for the same rotation.
void USceneComponent::SetRelativeFromTransform(const FTransform& Relative)
{
    RelativeLocation = Relative.GetLocation();
    RelativeRotation = Relative.GetRotation().Rotator();
    RelativeScale3D = Relative.GetScale3D();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
    SetRelativeFromTransform(NewTransform);
    UpdateComponentToWorld();
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
    RelativeLocation = NewLocation;
    UpdateComponentToWorld();
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
    RelativeRotation = NewRotation;
    UpdateComponentToWorld();
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale)
{
    RelativeScale3D = NewScale;
    UpdateComponentToWorld();
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
    // Undoes the multiplication by the parent in UpdateComponentToWorld, so the requested world
    // transform comes out again.
    SetRelativeFromTransform(AttachParent ? NewTransform.GetRelativeTransform(AttachParent->GetComponentTransform())
                                          : NewTransform);
    UpdateComponentToWorld();
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
    // Starts from the cached world transform to keep its other two parts, so that cache must be up
    // to date.
    FTransform World = ComponentToWorld;
    World.SetLocation(NewLocation);
    SetWorldTransform(World);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation)
{
    FTransform World = ComponentToWorld;
    World.SetRotation(NewRotation);
    SetWorldTransform(World);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
    FTransform World = ComponentToWorld;
    World.SetScale3D(NewScale);
    SetWorldTransform(World);
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
    // Only this component's own change is guarded. Propagation runs regardless, since a child's
    // flag may differ even when this one already matches.
    if (bVisible != bNewVisibility)
    {
        bVisible = bNewVisibility;
        OnVisibilityChanged();
        MarkRenderStateDirty();
    }
    if (bPropagateToChildren)
    {
        // Walks a copy, so a visibility handler may attach or detach children without invalidating
        // the loop.
        for (USceneComponent* Child : std::vector<USceneComponent*>(AttachChildren))
        {
            Child->SetVisibility(bNewVisibility, true);
        }
    }
}

bool USceneComponent::IsVisible() const
{
    // An actor hidden in game hides every component it has, whatever their own flags say.
    const AActor* Owner = GetOwner();
    // A hidden parent component is not consulted; its state reaches children only through
    // propagation.
    return bVisible && !bHiddenInGame && !(Owner && Owner->IsHidden());
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
    if (bHiddenInGame != bNewHidden)
    {
        bHiddenInGame = bNewHidden;
        OnVisibilityChanged();
        MarkRenderStateDirty();
    }
    if (bPropagateToChildren)
    {
        for (USceneComponent* Child : std::vector<USceneComponent*>(AttachChildren))
        {
            Child->SetHiddenInGame(bNewHidden, true);
        }
    }
}

FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    // A single point at the component's location; subclasses with geometry override it.
    return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector(0, 0, 0), 0.0);
}

void USceneComponent::UpdateBounds()
{
    Bounds = CalcBounds(ComponentToWorld);
    // Scaling happens here, after the virtual CalcBounds, so overrides must not apply BoundsScale
    // themselves. A scale of 2 turns an extent of 50 into 100 and leaves the centre in place.
    Bounds.BoxExtent = Bounds.BoxExtent * BoundsScale;
    Bounds.SphereRadius *= BoundsScale;
}

void USceneComponent::UpdateComponentToWorld()
{
    const FTransform Relative = GetRelativeTransform();
    // The relative transform is applied first, then the parent's: X 10 under a parent at X 100
    // with scale 2 lands at X 120.
    ComponentToWorld = AttachParent ? Relative * AttachParent->GetComponentTransform() : Relative;
    // Bounds come before the notification, so an override that passes the change to the scene
    // already has the new ones.
    UpdateBounds();
    OnUpdateTransform();
    // Children read this component's ComponentToWorld, so they follow once it is final.
    for (USceneComponent* Child : std::vector<USceneComponent*>(AttachChildren))
    {
        Child->UpdateComponentToWorld();
    }
}

void USceneComponent::OnRegister()
{
    UActorComponent::OnRegister();
    // First world transform after SetupAttachment. If the parent registers later, its own update
    // reaches this component again, so the order of registration does not matter.
    UpdateComponentToWorld();
}

void USceneComponent::OnUnregister()
{
    UActorComponent::OnUnregister();
}

void USceneComponent::BeginDestroy()
{
    if (AttachParent)
    {
        AttachParent->RemoveChild(this);
        AttachParent = nullptr;
    }
    for (USceneComponent* Child : std::vector<USceneComponent*>(AttachChildren))
    {
        // Children are unlinked so that none keeps a pointer to this component; their transforms
        // are not recomputed here.
        Child->AttachParent = nullptr;
    }
    AttachChildren.clear();
    UActorComponent::BeginDestroy();
}

void USceneComponent::AddChild(USceneComponent* Child)
{
    // A child listed twice would be updated twice on each move.
    if (std::find(AttachChildren.begin(), AttachChildren.end(), Child) == AttachChildren.end())
    {
        AttachChildren.push_back(Child);
    }
}

void USceneComponent::RemoveChild(USceneComponent* Child)
{
    std::erase(AttachChildren, Child);
}
