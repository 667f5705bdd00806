#pragma once

// Keyboard actions of a tool: each has an id unique within the tool, a name, texts for menus and
// tooltips, a default key with modifiers, and the function that runs it. The application's hotkey
// layer reads them when a tool starts.

#include "CoreMinimal.h"
#include "InputCoreTypes.h"

#include <functional>
#include <vector>

class UClass;
class UInteractiveTool;

struct FInteractiveToolAction
{
    /** The class of the tool that registered the action. */
    UClass* ClassType = nullptr;
    int32 ActionID = 0;
    FString ActionName;
    FText ShortName;
    FText Description;
    EModifierKey::Type DefaultModifiers = EModifierKey::None;
    FKey DefaultKey;
    std::function<void()> OnAction;
};

class FInteractiveToolActionSet
{
public:
    /** Adds an action; an id already registered keeps its first action (logged as a warning). */
    void RegisterAction(UInteractiveTool* Tool, int32 ActionID, const FString& ActionName, const FText& ShortName,
                        const FText& Description, EModifierKey::Type Modifiers, const FKey& ShortcutKey,
                        std::function<void()> ActionFunction);
    /** Null when no action has that id. */
    const FInteractiveToolAction* FindActionByID(int32 ActionID) const;
    void CollectActions(std::vector<FInteractiveToolAction>& OutActions) const;
    const std::vector<FInteractiveToolAction>& GetActions() const { return Actions; }
    /** Runs the action; false when no action has that id. */
    bool ExecuteAction(int32 ActionID) const;

private:
    std::vector<FInteractiveToolAction> Actions;
};
