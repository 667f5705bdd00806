/*
 * Builds a group of action buttons, each identified by its command string, and creates the shared
 * target object for them.
 */
#include "PropertyTypes/ActionButtonGroup.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_STRUCT(FZVActionButtonGroup, "ZorvaneUEToolCore")
END_STRUCT()

std::shared_ptr<FZVActionButtonsTarget> MakeActionButtonsTarget()
{
    return std::make_shared<FZVActionButtonsTarget>();
}

bool FZVActionButtonGroup::AddAction(FString Command, FText Label, FText Tooltip)
{
    const bool bExists = std::any_of(Actions.begin(), Actions.end(),
                                     [&](const FZVActionButton& Action) { return Action.Command == Command; });
    // The first button with a command is kept; a second is logged and refused.
    if (bExists)
    {
        UE_LOG(LogTemp, Warning, "[FZVActionButtonGroup::AddAction] tried to add existing Command string %s",
               Command.c_str());
        return false;
    }
    // Command is moved only here, after the comparison and the log have read it.
    Actions.push_back(FZVActionButton{std::move(Command), std::move(Label), std::move(Tooltip)});
    return true;
}
