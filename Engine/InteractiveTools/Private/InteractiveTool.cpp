/*
 * Common behaviour of interactive tools: a set of input behaviours, a list of property objects, a
 * set of actions made on demand and a per-frame Tick. Tick checks the watchers of the enabled
 * property sets and then calls OnTick, so derived tools react to changed settings before their own
 * frame work. Property objects may be property sets or plain objects, and the enabled state
 * applies to the former alone. GetToolManager relies on the tool manager being the outer.
 */
#include "InteractiveTool.h"

#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UInteractiveTool, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(InputBehaviors)
    OBJECT_PROPERTY(ToolPropertyObjects)
END_OBJECT_CLASS()

UInteractiveTool::UInteractiveTool()
{
    // The class default object needs no behaviours of its own.
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        InputBehaviors = NewObject<UInputBehaviorSet>(this, FName("InputBehaviors"));
    }
}

void UInteractiveTool::Tick(float DeltaTime)
{
    // A copy: a watcher may add or remove property sets.
    const std::vector<TObjectPtr<UObject>> Objects = ToolPropertyObjects;
    for (const TObjectPtr<UObject>& Object : Objects)
    {
        UInteractiveToolPropertySet* PropertySet = Cast<UInteractiveToolPropertySet>(Object.Get());
        // Disabled sets are not checked, so their watchers stay quiet until the set is enabled
        // again.
        if (PropertySet && PropertySet->IsPropertySetEnabled())
        {
            PropertySet->CheckAndUpdateWatched();
        }
    }
    OnTick(DeltaTime);
}

void UInteractiveTool::AddInputBehavior(UInputBehavior* Behavior, void* Source)
{
    if (InputBehaviors)
    {
        InputBehaviors->Add(Behavior, Source);
    }
}

void UInteractiveTool::RemoveInputBehaviorsBySource(void* Source)
{
    if (InputBehaviors)
    {
        InputBehaviors->RemoveBySource(Source);
    }
}

void UInteractiveTool::AddToolPropertySource(UObject* PropertyObject)
{
    // Null and duplicates are ignored, so a set added twice is checked once per Tick.
    if (PropertyObject && std::find(ToolPropertyObjects.begin(), ToolPropertyObjects.end(), PropertyObject) ==
                              ToolPropertyObjects.end())
    {
        ToolPropertyObjects.emplace_back(PropertyObject);
    }
}

// The cast picks the UObject overload; without it this call would choose itself and recurse.
void UInteractiveTool::AddToolPropertySource(UInteractiveToolPropertySet* PropertySet)
{
    AddToolPropertySource(static_cast<UObject*>(PropertySet));
}

bool UInteractiveTool::RemoveToolPropertySource(UInteractiveToolPropertySet* PropertySet)
{
    return std::erase(ToolPropertyObjects, TObjectPtr<UObject>(PropertySet)) > 0;
}

// The new set takes the old one's place in the list, so the order seen by GetToolProperties is
// kept.
bool UInteractiveTool::ReplaceToolPropertySource(UInteractiveToolPropertySet* CurPropertySet,
                                                 UInteractiveToolPropertySet* NewPropertySet)
{
    const auto Found = std::find(ToolPropertyObjects.begin(), ToolPropertyObjects.end(), CurPropertySet);
    if (!NewPropertySet || Found == ToolPropertyObjects.end())
    {
        return false;
    }
    *Found = NewPropertySet;
    return true;
}

bool UInteractiveTool::SetToolPropertySourceEnabled(UInteractiveToolPropertySet* PropertySet, bool bEnabled)
{
    if (!PropertySet ||
        std::find(ToolPropertyObjects.begin(), ToolPropertyObjects.end(), PropertySet) == ToolPropertyObjects.end())
    {
        return false;
    }
    PropertySet->SetPropertySetEnabled(bEnabled);
    return true;
}

std::vector<UObject*> UInteractiveTool::GetToolProperties(bool bEnabledOnly) const
{
    std::vector<UObject*> Result;
    Result.reserve(ToolPropertyObjects.size());
    for (const TObjectPtr<UObject>& Object : ToolPropertyObjects)
    {
        const UInteractiveToolPropertySet* PropertySet = Cast<UInteractiveToolPropertySet>(Object.Get());
        // Plain objects have no enabled state and are returned even with bEnabledOnly.
        if (!bEnabledOnly || !PropertySet || PropertySet->IsPropertySetEnabled())
        {
            Result.push_back(Object);
        }
    }
    return Result;
}

FInteractiveToolActionSet* UInteractiveTool::GetActionSet()
{
    if (!ToolActionSet)
    {
        // Stored before RegisterActions runs, so a nested GetActionSet call gets this set rather
        // than starting another registration.
        ToolActionSet = std::make_unique<FInteractiveToolActionSet>();
        RegisterActions(*ToolActionSet);
    }
    return ToolActionSet.get();
}

bool UInteractiveTool::ExecuteAction(int32 ActionID)
{
    return GetActionSet()->ExecuteAction(ActionID);
}

UInteractiveToolManager* UInteractiveTool::GetToolManager() const
{
    return Cast<UInteractiveToolManager>(GetOuter());
}
