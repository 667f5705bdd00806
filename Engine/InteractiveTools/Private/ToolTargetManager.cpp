/*
 * Keeps an ordered list of target factories and uses it to turn scene objects into tool targets.
 * Registration order is priority: queries and builds walk the list from the front, and the first
 * factory that delivers wins. The selection methods first flatten the scene state into one object
 * list, then put each object through the same CanBuildTarget and BuildTarget pair, so
 * single-object and selection results follow the same rules.
 */
#include "ToolTargetManager.h"

#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UToolTargetManager, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Factories)
END_OBJECT_CLASS()

void UToolTargetManager::Shutdown()
{
    Factories.clear();
    bIsActive = false;
}

// Null and already registered factories are ignored, so adding one twice neither duplicates it nor
// changes its place in the order.
void UToolTargetManager::AddTargetFactory(UToolTargetFactory* Factory)
{
    if (Factory && std::find(Factories.begin(), Factories.end(), Factory) == Factories.end())
    {
        Factories.emplace_back(Factory);
    }
}

// Returns how many factories were removed, 0 when none matched. The predicate runs while the list
// is being compacted, so it must not add or remove factories itself.
int32 UToolTargetManager::RemoveTargetFactoriesByPredicate(const std::function<bool(UToolTargetFactory*)>& Predicate)
{
    return static_cast<int32>(std::erase_if(
        Factories, [&Predicate](const TObjectPtr<UToolTargetFactory>& Factory) { return Predicate(Factory); }));
}

UToolTargetFactory* UToolTargetManager::FindFirstFactoryByPredicate(
    const std::function<bool(UToolTargetFactory*)>& Predicate) const
{
    for (const TObjectPtr<UToolTargetFactory>& Factory : Factories)
    {
        if (Predicate(Factory))
        {
            return Factory;
        }
    }
    return nullptr;
}

// True as soon as one factory accepts the object; with no factories registered it is false.
bool UToolTargetManager::CanBuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetType) const
{
    return std::any_of(Factories.begin(), Factories.end(), [&](const TObjectPtr<UToolTargetFactory>& Factory) {
        return Factory->CanBuildTarget(SourceObject, TargetType);
    });
}

UToolTarget* UToolTargetManager::BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetType)
{
    for (const TObjectPtr<UToolTargetFactory>& Factory : Factories)
    {
        if (Factory->CanBuildTarget(SourceObject, TargetType))
        {
            UToolTarget* Target = Factory->BuildTarget(SourceObject, TargetType);
            // A factory may accept the object and still return null; the search then goes on to
            // later factories instead of failing.
            if (Target)
            {
                return Target;
            }
        }
    }
    return nullptr;
}

std::vector<UObject*> UToolTargetManager::CollectSelectedObjects(const FToolBuilderState& SceneState) const
{
    std::vector<UObject*> Objects(SceneState.SelectedComponents.begin(), SceneState.SelectedComponents.end());
    // Selected components take precedence: if there is even one, the selected actors are not
    // looked at. With 1 component and 2 actors selected, the result holds just that component.
    if (!Objects.empty())
    {
        return Objects;
    }
    for (AActor* Actor : SceneState.SelectedActors)
    {
        if (!Actor)
        {
            continue;
        }
        std::vector<UActorComponent*> Components;
        // Without selected components, each actor is represented by its components; the actor
        // itself is never added to the list.
        Actor->GetComponents(Components);
        Objects.insert(Objects.end(), Components.begin(), Components.end());
    }
    return Objects;
}

// Counts objects that some factory accepts, without building anything. It can exceed the number of
// targets BuildAllSelectedTargetable returns: if 3 objects are accepted and one build yields null,
// this gives 3 and that gives 2.
int32 UToolTargetManager::CountSelectedAndTargetable(const FToolBuilderState& SceneState,
                                                     const FToolTargetTypeRequirements& TargetType) const
{
    const std::vector<UObject*> Objects = CollectSelectedObjects(SceneState);
    return static_cast<int32>(std::count_if(Objects.begin(), Objects.end(),
                                            [&](UObject* Object) { return CanBuildTarget(Object, TargetType); }));
}

UToolTarget* UToolTargetManager::BuildFirstSelectedTargetable(const FToolBuilderState& SceneState,
                                                              const FToolTargetTypeRequirements& TargetType)
{
    for (UObject* Object : CollectSelectedObjects(SceneState))
    {
        // An object whose build yields null is passed over, so the result may come from a later
        // object in the selection.
        if (UToolTarget* Target = CanBuildTarget(Object, TargetType) ? BuildTarget(Object, TargetType) : nullptr)
        {
            return Target;
        }
    }
    return nullptr;
}

std::vector<TObjectPtr<UToolTarget>> UToolTargetManager::BuildAllSelectedTargetable(
    const FToolBuilderState& SceneState, const FToolTargetTypeRequirements& TargetType)
{
    std::vector<TObjectPtr<UToolTarget>> Targets;
    for (UObject* Object : CollectSelectedObjects(SceneState))
    {
        // Objects without a target leave no gap, so indices in the result need not match those of
        // the selection.
        if (UToolTarget* Target = CanBuildTarget(Object, TargetType) ? BuildTarget(Object, TargetType) : nullptr)
        {
            Targets.emplace_back(Target);
        }
    }
    return Targets;
}
