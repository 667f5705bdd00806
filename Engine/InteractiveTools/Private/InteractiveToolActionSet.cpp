/*
 * Holds a tool's actions and runs them by ID. Actions are added through RegisterAction, and
 * lookup, listing and execution read the same list in registration order.
 */
#include "InteractiveToolActionSet.h"

#include "InteractiveTool.h"

void FInteractiveToolActionSet::RegisterAction(UInteractiveTool* Tool, int32 ActionID, const FString& ActionName,
                                               const FText& ShortName, const FText& Description,
                                               EModifierKey::Type Modifiers, const FKey& ShortcutKey,
                                               std::function<void()> ActionFunction)
{
    // IDs are unique: the first registration is kept, so FindActionByID can stop at its first
    // match.
    if (FindActionByID(ActionID))
    {
        UE_LOG(LogTemp, Warning, "FInteractiveToolActionSet::RegisterAction - action id %d (%s) is already registered",
               ActionID, ActionName.c_str());
        return;
    }
    FInteractiveToolAction Action;
    Action.ClassType = Tool ? Tool->GetClass() : nullptr;
    Action.ActionID = ActionID;
    Action.ActionName = ActionName;
    Action.ShortName = ShortName;
    Action.Description = Description;
    Action.DefaultModifiers = Modifiers;
    Action.DefaultKey = ShortcutKey;
    Action.OnAction = std::move(ActionFunction);
    Actions.push_back(std::move(Action));
}

// The pointer refers into Actions, so do not keep it across changes to that list.
const FInteractiveToolAction* FInteractiveToolActionSet::FindActionByID(int32 ActionID) const
{
    for (const FInteractiveToolAction& Action : Actions)
    {
        if (Action.ActionID == ActionID)
        {
            return &Action;
        }
    }
    return nullptr;
}

// Appends, so the caller can gather several sets in one vector.
void FInteractiveToolActionSet::CollectActions(std::vector<FInteractiveToolAction>& OutActions) const
{
    OutActions.insert(OutActions.end(), Actions.begin(), Actions.end());
}

bool FInteractiveToolActionSet::ExecuteAction(int32 ActionID) const
{
    const FInteractiveToolAction* Action = FindActionByID(ActionID);
    if (!Action)
    {
        return false;
    }
    // A copy: the action may end the tool, and with it this set.
    const std::function<void()> Run = Action->OnAction;
    if (Run)
    {
        Run();
    }
    // True means that the ID was found; an action without a callback also gets here.
    return true;
}
