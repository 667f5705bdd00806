#pragma once

// UTransformProxy: one transform standing for a set of scene components, so that a gizmo can move
// them together. With one component the proxy's transform is the component's world transform;
// with several it sits at the centroid of their locations, unrotated and unscaled. Setting the
// proxy's transform moves each component so that it keeps its placement relative to the proxy.

#include "Components/SceneComponent.h"
#include "InteractiveToolChange.h"

#include <vector>

class UTransformProxy : public UObject
{
    OBJECT_BODY(UTransformProxy, UObject)

    /** Adds a component (held weakly). With bModifyComponentOnTransform false the component is only
        used to place the proxy and is never moved. */
    virtual void AddComponent(USceneComponent* Component, bool bModifyComponentOnTransform = true);
    virtual FTransform GetTransform() const { return SharedTransform; }
    /** Moves the components and broadcasts OnTransformChanged. */
    virtual void SetTransform(const FTransform& Transform);
    int32 NumComponents() const { return static_cast<int32>(Objects.size()); }

    /** Brackets one interactive edit (a gizmo drag); they broadcast the events below. */
    virtual void BeginTransformEditSequence();
    virtual void EndTransformEditSequence();

    TMulticastDelegate<void(UTransformProxy*, FTransform)> OnTransformChanged;
    TMulticastDelegate<void(UTransformProxy*)> OnBeginTransformEdit;
    TMulticastDelegate<void(UTransformProxy*)> OnEndTransformEdit;

protected:
    struct FRelativeObject
    {
        TWeakObjectPtr<USceneComponent> Component;
        bool bModifyComponentOnTransform = true;
        FTransform RelativeTransform;
    };
    void UpdateSharedTransform();
    void UpdateObjectTransforms();

    std::vector<FRelativeObject> Objects;
    FTransform SharedTransform;
};

/** The undo record of a proxy move: the proxy's transform before and after. */
class FTransformProxyChange : public FToolCommandChange
{
public:
    FTransformProxyChange(const FTransform& InFrom, const FTransform& InTo) : From(InFrom), To(InTo) {}

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FTransformProxyChange"; }

    FTransform From;
    FTransform To;
};
