#pragma once

// USceneComponent: a component with a transform relative to its attach parent (or the world),
// attachment, visibility and bounds.

#include "Components/ActorComponent.h"
#include "Engine/BoxSphereBounds.h"

class USceneComponent : public UActorComponent
{
    OBJECT_BODY(USceneComponent, UActorComponent)

    /** Before registration: the parent this component will be attached to, keeping its relative transform. */
    void SetupAttachment(USceneComponent* Parent, FName SocketName = NAME_None);
    /** False when Parent is null, this component, or one of its children. */
    bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules, FName SocketName = NAME_None);
    void DetachFromComponent(const FDetachmentTransformRules& Rules);
    USceneComponent* GetAttachParent() const { return AttachParent; }
    const std::vector<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }
    /** Children, and their children when bIncludeAllDescendants. */
    void GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const;

    const FTransform& GetComponentTransform() const { return ComponentToWorld; }
    FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
    FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
    FRotator GetComponentRotation() const;
    FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
    FVector GetForwardVector() const { return ComponentToWorld.GetRotation().GetAxisX(); }
    FVector GetRightVector() const { return ComponentToWorld.GetRotation().GetAxisY(); }
    FVector GetUpVector() const { return ComponentToWorld.GetRotation().GetAxisZ(); }

    FTransform GetRelativeTransform() const;
    FVector GetRelativeLocation() const { return RelativeLocation; }
    FRotator GetRelativeRotation() const { return RelativeRotation; }
    FVector GetRelativeScale3D() const { return RelativeScale3D; }
    void SetRelativeTransform(const FTransform& NewTransform);
    void SetRelativeLocation(const FVector& NewLocation);
    void SetRelativeRotation(const FRotator& NewRotation);
    void SetRelativeScale3D(const FVector& NewScale);
    /** Sets the relative transform that gives this world transform under the current parent. */
    void SetWorldTransform(const FTransform& NewTransform);
    void SetWorldLocation(const FVector& NewLocation);
    void SetWorldRotation(const FQuat& NewRotation);
    void SetWorldScale3D(const FVector& NewScale);

    void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
    /** Drawn: visible, not hidden in game, and not on an actor hidden in game. */
    bool IsVisible() const;
    bool GetVisibleFlag() const { return bVisible; }
    void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
    bool bHiddenInGame = false;

    void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }
    EComponentMobility::Type Mobility = EComponentMobility::Movable;

    /** World bounds, refreshed when the transform changes or UpdateBounds runs. */
    FBoxSphereBounds Bounds;
    /** Scales the box extent and sphere radius of the bounds. */
    float BoundsScale = 1.0f;
    /** The bounds for a local-to-world transform; a point at the origin here. */
    virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
    /** Local bounds with the bounds scale applied. */
    FBoxSphereBounds CalcLocalBounds() const { return CalcBounds(FTransform::Identity); }
    void UpdateBounds();
    /** Recomputes the world transform from the parent's, then the children's. */
    void UpdateComponentToWorld();

    void BeginDestroy() override;

protected:
    void OnRegister() override;
    void OnUnregister() override;
    /** After the world transform changed. */
    virtual void OnUpdateTransform() {}
    /** After visibility changed. */
    virtual void OnVisibilityChanged() {}

    FVector RelativeLocation = FVector(0, 0, 0);
    FRotator RelativeRotation = FRotator(0, 0, 0);
    FVector RelativeScale3D = FVector(1, 1, 1);

private:
    void AddChild(USceneComponent* Child);
    void RemoveChild(USceneComponent* Child);
    void SetRelativeFromTransform(const FTransform& Relative);

    // Attachment is not ownership (the actor owns its components), so these are plain pointers,
    // cleared by both sides when either goes.
    USceneComponent* AttachParent = nullptr;
    std::vector<USceneComponent*> AttachChildren;
    FTransform ComponentToWorld;
    bool bVisible = true;
};
