#pragma once

// A tool target over a primitive component: the component, its actor, its world transform and its
// visibility. Targets over particular component kinds derive from it.

#include "Components/PrimitiveComponent.h"
#include "ToolTargets/ToolTarget.h"
#include "UObject/Class.h"

class AActor;

/** Interface class of targets that stand on a primitive component. */
class UPrimitiveComponentBackedTarget : public UInterface
{
    OBJECT_BODY(UPrimitiveComponentBackedTarget, UInterface)
};

class IPrimitiveComponentBackedTarget
{
public:
    virtual ~IPrimitiveComponentBackedTarget() = default;
    virtual UPrimitiveComponent* GetOwnerComponent() const = 0;
    virtual AActor* GetOwnerActor() const = 0;
    virtual void SetOwnerVisibility(bool bVisible) const = 0;
    virtual FTransform GetWorldTransform() const = 0;
};

class UPrimitiveComponentToolTarget : public UToolTarget, public IPrimitiveComponentBackedTarget
{
    OBJECT_BODY(UPrimitiveComponentToolTarget, UToolTarget)

    void InitializeComponent(UPrimitiveComponent* InComponent) { Component = InComponent; }

    /** The component is alive and not being destroyed. */
    bool IsValid() const override;
    UPrimitiveComponent* GetOwnerComponent() const override;
    AActor* GetOwnerActor() const override;
    void SetOwnerVisibility(bool bVisible) const override;
    /** Identity when the component is gone. */
    FTransform GetWorldTransform() const override;

protected:
    TWeakObjectPtr<UPrimitiveComponent> Component;
};
