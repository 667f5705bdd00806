#pragma once

// UToolTargetManager: builds tool targets with the first registered factory that can wrap the
// object for the requirements, and answers builders' questions about the current selection.

#include "ToolContextInterfaces.h"
#include "ToolTargets/ToolTarget.h"

#include <functional>
#include <vector>

class UToolTargetManager : public UObject
{
    OBJECT_BODY(UToolTargetManager, UObject)

    virtual void Initialize() { bIsActive = true; }
    virtual void Shutdown();
    bool IsActive() const { return bIsActive; }

    /** Adds a factory (held strongly); factories are asked in the order added. Adding one twice does nothing. */
    void AddTargetFactory(UToolTargetFactory* Factory);
    /** Removes the factories the predicate names; returns how many. */
    int32 RemoveTargetFactoriesByPredicate(const std::function<bool(UToolTargetFactory*)>& Predicate);
    UToolTargetFactory* FindFirstFactoryByPredicate(const std::function<bool(UToolTargetFactory*)>& Predicate) const;
    const std::vector<TObjectPtr<UToolTargetFactory>>& GetFactories() const { return Factories; }

    bool CanBuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetType) const;
    /** A target from the first factory that can build one, or null. */
    UToolTarget* BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetType);

    /** How many selected objects can become targets: the selected components, or, when none are selected,
        the components of the selected actors. */
    int32 CountSelectedAndTargetable(const FToolBuilderState& SceneState,
                                     const FToolTargetTypeRequirements& TargetType) const;
    UToolTarget* BuildFirstSelectedTargetable(const FToolBuilderState& SceneState,
                                              const FToolTargetTypeRequirements& TargetType);
    std::vector<TObjectPtr<UToolTarget>> BuildAllSelectedTargetable(const FToolBuilderState& SceneState,
                                                                    const FToolTargetTypeRequirements& TargetType);

private:
    std::vector<UObject*> CollectSelectedObjects(const FToolBuilderState& SceneState) const;

    std::vector<TObjectPtr<UToolTargetFactory>> Factories;
    bool bIsActive = false;
};
