/*
 * Gives tools guarded access to a primitive component that may go away while the target still
 * exists. The accessors reach the component through GetOwnerComponent, which applies IsValid on
 * each call, so a lost component yields null, identity or no action.
 */
#include "ToolTargets/PrimitiveComponentToolTarget.h"

#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UPrimitiveComponentBackedTarget, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPrimitiveComponentToolTarget, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    CLASS_INTERFACE(UPrimitiveComponentBackedTarget)
END_OBJECT_CLASS()

bool UPrimitiveComponentToolTarget::IsValid() const
{
    // A pointer alone is not enough: a component that is unreachable or being destroyed also
    // counts as gone.
    const UPrimitiveComponent* Owner = Component.Get();
    return Owner && !Owner->IsUnreachable() && !Owner->IsBeingDestroyed();
}

UPrimitiveComponent* UPrimitiveComponentToolTarget::GetOwnerComponent() const
{
    return IsValid() ? Component.Get() : nullptr;
}

AActor* UPrimitiveComponentToolTarget::GetOwnerActor() const
{
    const UPrimitiveComponent* Owner = GetOwnerComponent();
    return Owner ? Owner->GetOwner() : nullptr;
}

void UPrimitiveComponentToolTarget::SetOwnerVisibility(bool bVisible) const
{
    if (UPrimitiveComponent* Owner = GetOwnerComponent())
    {
        Owner->SetVisibility(bVisible);
    }
}

FTransform UPrimitiveComponentToolTarget::GetWorldTransform() const
{
    const UPrimitiveComponent* Owner = GetOwnerComponent();
    // Identity is also a legitimate transform, so callers that must tell the cases apart need to
    // check IsValid.
    return Owner ? Owner->GetComponentTransform() : FTransform::Identity;
}
