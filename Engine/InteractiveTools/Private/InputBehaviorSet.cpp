/*
 * Keeps behaviours together with the source and group they were added under, each behaviour at
 * most once. The order of adding is preserved, and InputRouter falls back on it when candidates
 * tie.
 */
#include "InputBehaviorSet.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UInputBehaviorSet, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UInputBehaviorSet::Add(UInputBehavior* Behavior, void* Source, const FString& GroupName)
{
    // Adding a behaviour again leaves its first source and group in place.
    if (!Behavior || Contains(Behavior))
    {
        return;
    }
    Behaviors.push_back({Behavior, Source, GroupName});
}

void UInputBehaviorSet::Add(const UInputBehaviorSet* OtherSet)
{
    if (!OtherSet || OtherSet == this)
    {
        return;
    }
    for (const FBehaviorInfo& Info : OtherSet->Behaviors)
    {
        // Entries keep their original source, so RemoveBySource also works on a merged set.
        Add(Info.Behavior, Info.Source, Info.Group);
    }
}

bool UInputBehaviorSet::Remove(UInputBehavior* Behavior)
{
    return std::erase_if(Behaviors, [Behavior](const FBehaviorInfo& Info) { return Info.Behavior.Get() == Behavior; }) > 0;
}

bool UInputBehaviorSet::RemoveBySource(void* Source)
{
    // A null source removes the entries that were added without one.
    return std::erase_if(Behaviors, [Source](const FBehaviorInfo& Info) { return Info.Source == Source; }) > 0;
}

bool UInputBehaviorSet::Contains(const UInputBehavior* Behavior) const
{
    return std::any_of(Behaviors.begin(), Behaviors.end(),
                       [Behavior](const FBehaviorInfo& Info) { return Info.Behavior.Get() == Behavior; });
}
