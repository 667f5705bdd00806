/*
 * Matches key presses against registered actions and runs at most one command per press. Actions
 * sit in a stack of groups, with the default group at the bottom and tool groups pushed above it.
 * A key-down collects the matching actions, newest group first, and the key-up of the same key
 * picks one and executes it. Between the two the matches are kept as indices, which are checked
 * again because the groups may have changed meanwhile.
 */
#include "FrameworkUI/ZVHotkeySubsystem.h"

#include "InteractiveTool.h"
#include "InteractiveToolActionSet.h"
#include "Logging/Log.h"
#include "UObject/Reflection.h"

#include <algorithm>

#define LOCTEXT_NAMESPACE "UZVHotkeySubsystem"

BEGIN_OBJECT_CLASS(UZVHotkeySubsystem, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
UZVHotkeySubsystem* GHotkeyInstance = nullptr;

// Group index in the low 32 bits, action index in the high 32: group 2, action 3 becomes
// 0x0000000300000002. FindPendingCandidate unpacks it the same way.
uint64 PackMatch(size_t GroupIndex, size_t ActionIndex)
{
    return uint64(uint32(GroupIndex)) | (uint64(uint32(ActionIndex)) << 32);
}
} // namespace

void UZVHotkeySubsystem::Deinitialize()
{
    // Another instance may have registered itself since, and its pointer must stay.
    if (GHotkeyInstance == this)
    {
        GHotkeyInstance = nullptr;
    }
    Super::Deinitialize();
}

// Has to run before hotkeys are registered, as RegisterHotkeyAction refuses them while no group
// exists.
void UZVHotkeySubsystem::InitializeHotkeys()
{
    GHotkeyInstance = this;
    PushHotkeyGroup("Default");
}

UZVHotkeySubsystem* UZVHotkeySubsystem::GetInstance()
{
    return GHotkeyInstance;
}

// The defaults make a bare action executable and harmless, so registration replaces only the
// callbacks it was given.
std::shared_ptr<FZVHotkeyAction> UZVHotkeySubsystem::MakeHotkeyAction()
{
    auto Action = std::make_shared<FZVHotkeyAction>();
    Action->CanExecute = [] { return true; };
    Action->Execute = [] {};
    return Action;
}

void UZVHotkeySubsystem::PushHotkeyGroup(const FString& Name)
{
    Groups.push_back(FZVHotkeyGroup{Name, {}});
    // A category applies within one group, so a new group starts without one.
    CurrentCategory = FText::GetEmpty();
}

void UZVHotkeySubsystem::SetCurrentCategoryText(const FText& Text)
{
    CurrentCategory = Text;
}

// Adds the action to the newest group under the current category and returns its id, or -1 when
// there is no group. An empty callback keeps the default from MakeHotkeyAction.
int32 UZVHotkeySubsystem::RegisterHotkeyAction(const FString& Name, const FKey& Key, EModifierKey::Type Modifiers,
                                               std::function<void()> Execute, std::function<bool()> CanExecute,
                                               const FText& ShortName, const FText& Description, int32 Flags,
                                               const UObject* Owner)
{
    if (Groups.empty())
    {
        UE_LOG(LogTemp, Warning, "Hotkey %s registered before any hotkey group exists", Name.c_str());
        return -1;
    }
    std::shared_ptr<FZVHotkeyAction> Action = MakeHotkeyAction();
    Action->Id = NextActionId++;
    Action->Owner = Owner;
    Action->Category = CurrentCategory;
    Action->Name = Name;
    Action->ShortName = ShortName;
    Action->Description = Description;
    Action->Modifiers = Modifiers;
    Action->Key = Key;
    Action->Flags = Flags;
    if (CanExecute)
    {
        Action->CanExecute = std::move(CanExecute);
    }
    if (Execute)
    {
        Action->Execute = std::move(Execute);
    }
    Groups.back().Actions.push_back(std::move(Action));
    return Groups.back().Actions.back()->Id;
}

void UZVHotkeySubsystem::PushToolHotkeys(UInteractiveTool* Tool)
{
    if (!Tool)
    {
        return;
    }
    FString GroupName = Tool->GetToolInfo().ToolDisplayName.ToString();
    const FString Suffix = LOCTEXT("ToolSuffix", " Tool").ToString();
    // "Sculpt" becomes "Sculpt Tool", while a name that already ends in the suffix, in whatever
    // case, stays as it is.
    if (!GroupName.EndsWith(Suffix, ESearchCase::IgnoreCase))
    {
        GroupName += Suffix;
    }
    PushHotkeyGroup(GroupName);

    for (const FInteractiveToolAction& ToolAction : Tool->GetActionSet()->GetActions())
    {
        FString Name = ToolAction.ActionName;
        FString Category;
        FString Command;
        // "Brush|Grow" sets the category to "Brush" and registers the command as "Grow".
        if (ToolAction.ActionName.Split("|", &Category, &Command))
        {
            SetCurrentCategoryText(FText::FromString(Category));
            Name = Command;
        }
        // The null condition leaves these actions always executable. The tool is recorded as
        // owner, which PopToolHotkeys compares against.
        RegisterHotkeyAction(Name, ToolAction.DefaultKey, ToolAction.DefaultModifiers, ToolAction.OnAction, nullptr,
                             ToolAction.ShortName, ToolAction.Description, 0, Tool);
    }
}

// Removes the whole newest group, so calls must mirror PushToolHotkeys in reverse order.
void UZVHotkeySubsystem::PopToolHotkeys(UInteractiveTool* Tool)
{
    if (Groups.empty())
    {
        UE_LOG(LogTemp, Warning, "Tool hotkeys popped with no hotkey group left");
        return;
    }
    // The owner's actions go first so that none outlives its tool even if the pairing was broken.
    std::vector<std::shared_ptr<FZVHotkeyAction>>& TopActions = Groups.back().Actions;
    std::erase_if(TopActions, [Tool](const std::shared_ptr<FZVHotkeyAction>& Action) {
        return Action->Owner == Tool;
    });
    Groups.pop_back();
}

EModifierKey::Type UZVHotkeySubsystem::ModifierBits(const FApplicationInputEvent& Event)
{
    EModifierKey::Type Bits = EModifierKey::None;
    if (Event.Modifiers.bControl)
    {
        Bits |= EModifierKey::Control;
    }
    if (Event.Modifiers.bAlt)
    {
        Bits |= EModifierKey::Alt;
    }
    if (Event.Modifiers.bShift)
    {
        Bits |= EModifierKey::Shift;
    }
    if (Event.Modifiers.bCommand)
    {
        Bits |= EModifierKey::Command;
    }
    return Bits;
}

// Returns true when the key is taken. Nothing runs yet; the matches wait for HandleKeyUp.
bool UZVHotkeySubsystem::HandleKeyDown(const FApplicationInputEvent& Event)
{
    // While a matched key is held, every other key-down belongs to that press.
    if (KeyPending)
    {
        return true;
    }
    const FKey Key(Event.Key);
    const EModifierKey::Type Bits = ModifierBits(Event);
    PendingMatches.clear();
    // Runs from the newest group down, so a tool's actions come before the default ones in
    // PendingMatches; within a group the order of registration holds.
    for (size_t GroupIndex = Groups.size(); GroupIndex-- > 0;)
    {
        const std::vector<std::shared_ptr<FZVHotkeyAction>>& Actions = Groups[GroupIndex].Actions;
        for (size_t ActionIndex = 0; ActionIndex < Actions.size(); ++ActionIndex)
        {
            // Modifiers must be equal, not merely included: an action on Ctrl+S does not match
            // Ctrl+Shift+S.
            if (Actions[ActionIndex]->Key == Key && Actions[ActionIndex]->Modifiers == Bits)
            {
                PendingMatches.push_back(PackMatch(GroupIndex, ActionIndex));
            }
        }
    }
    if (PendingMatches.empty())
    {
        return false;
    }
    KeyPending = true;
    PendingKey = Key;
    return true;
}

const FZVHotkeyAction* UZVHotkeySubsystem::FindPendingCandidate(const FKey& Key, EModifierKey::Type Modifiers) const
{
    for (const uint64 Match : PendingMatches)
    {
        const size_t GroupIndex = uint32(Match);
        const size_t ActionIndex = uint32(Match >> 32);
        // Groups may have been pushed or popped since the key-down.
        if (GroupIndex >= Groups.size() || ActionIndex >= Groups[GroupIndex].Actions.size())
        {
            continue;
        }
        // An index that is still in range may now name a different action, so key and modifiers
        // are compared again.
        const FZVHotkeyAction& Action = *Groups[GroupIndex].Actions[ActionIndex];
        if (Action.Key == Key && Action.Modifiers == Modifiers)
        {
            return &Action;
        }
    }
    return nullptr;
}

bool UZVHotkeySubsystem::HandleKeyUp(const FApplicationInputEvent& Event)
{
    if (!KeyPending)
    {
        return false;
    }
    const FKey Key(Event.Key);
    if (!(Key == PendingKey))
    {
        // Releasing some other key is swallowed and leaves the pending press waiting.
        return true;
    }
    // Only the first fitting match is considered: a tool's chord shadows the application's even
    // when the tool's command cannot run now.
    const FZVHotkeyAction* Candidate = FindPendingCandidate(Key, ModifierBits(Event));
    // Copied so that a command which changes the groups cannot pull its own functions away mid-call.
    std::function<bool()> CanExecute = Candidate ? Candidate->CanExecute : nullptr;
    std::function<void()> Execute = Candidate ? Candidate->Execute : nullptr;
    // Cleared before the callbacks run, so a command that feeds in key events itself does not meet
    // this press still pending.
    ClearPending();
    // No candidate is left if the modifiers at release differ from the action's; the key-up is
    // then reported as unhandled, although the key-down was taken.
    if (!CanExecute || !CanExecute())
    {
        return false;
    }
    if (Execute)
    {
        Execute();
    }
    return true;
}

// Ends the pending press without running its command; releases of other keys change nothing.
void UZVHotkeySubsystem::ReleasePendingKey(const FApplicationInputEvent& Event)
{
    if (KeyPending && FKey(Event.Key) == PendingKey)
    {
        ClearPending();
    }
}

void UZVHotkeySubsystem::ClearPending()
{
    KeyPending = false;
    PendingMatches.clear();
    PendingKey = FKey();
}

#undef LOCTEXT_NAMESPACE
