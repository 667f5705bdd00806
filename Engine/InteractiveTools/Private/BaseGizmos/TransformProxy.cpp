/*
 * Moves a group of components as one through a shared transform. UpdateSharedTransform derives
 * that transform and stores each component's place relative to it; SetTransform composes the two
 * again and tells listeners. Undo and redo go through SetTransform as well, so they move
 * components and notify in the same way.
 */
#include "BaseGizmos/TransformProxy.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UTransformProxy, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UTransformProxy::AddComponent(USceneComponent* Component, bool bModifyComponentOnTransform)
{
    if (!Component)
    {
        return;
    }
    Objects.push_back({Component, bModifyComponentOnTransform, FTransform::Identity});
    UpdateSharedTransform();
}

void UTransformProxy::UpdateSharedTransform()
{
    // Dropping dead components first is what allows the code below to dereference them unchecked.
    std::erase_if(Objects, [](const FRelativeObject& Object) { return !Object.Component.IsValid(); });
    if (Objects.empty())
    {
        SharedTransform = FTransform::Identity;
    }
    else if (Objects.size() == 1)
    {
        SharedTransform = Objects.front().Component->GetComponentTransform();
    }
    else
    {
        FVector Centroid(0, 0, 0);
        for (const FRelativeObject& Object : Objects)
        {
            Centroid += Object.Component->GetComponentLocation();
        }
        // A group gets the average location with no rotation or scale. Components at x = 0 and x =
        // 10 share x = 5 with offsets -5 and 5; setting the shared x to 8 moves them to 3 and 13.
        SharedTransform = FTransform(Centroid / static_cast<double>(Objects.size()));
    }
    for (FRelativeObject& Object : Objects)
    {
        Object.RelativeTransform = Object.Component->GetComponentTransform().GetRelativeTransform(SharedTransform);
    }
}

void UTransformProxy::SetTransform(const FTransform& Transform)
{
    SharedTransform = Transform;
    // Components move before the broadcast, so listeners already see the new positions.
    UpdateObjectTransforms();
    OnTransformChanged.Broadcast(this, SharedTransform);
}

void UTransformProxy::UpdateObjectTransforms()
{
    for (const FRelativeObject& Object : Objects)
    {
        USceneComponent* Component = Object.Component.Get();
        // A component may have died since the last update. One with the flag off still counts
        // towards the centroid but is not moved.
        if (Component && Object.bModifyComponentOnTransform)
        {
            Component->SetWorldTransform(Object.RelativeTransform * SharedTransform);
        }
    }
}

void UTransformProxy::BeginTransformEditSequence()
{
    OnBeginTransformEdit.Broadcast(this);
}

void UTransformProxy::EndTransformEditSequence()
{
    OnEndTransformEdit.Broadcast(this);
}

void FTransformProxyChange::Apply(UObject* Object)
{
    if (UTransformProxy* Proxy = Cast<UTransformProxy>(Object))
    {
        Proxy->SetTransform(To);
    }
}

void FTransformProxyChange::Revert(UObject* Object)
{
    if (UTransformProxy* Proxy = Cast<UTransformProxy>(Object))
    {
        Proxy->SetTransform(From);
    }
}
