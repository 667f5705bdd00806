#pragma once

// UZVHotkeySubsystem: every keyboard shortcut of the application, in a stack of named groups. The
// base group "Default" holds the application's commands; while a tool runs, a group named after the
// tool sits on top with the tool's own actions, so its chords shadow the application's. A shortcut
// matches on key-down (which is then consumed) and its command runs on the release of the same key.

#include "Application/ApplicationInput.h"
#include "InputCoreTypes.h"
#include "Subsystems/GameInstanceSubsystem.h"

#include <functional>
#include <memory>
#include <vector>

class UInteractiveTool;

namespace ZV
{
class HotkeyTable;
}

/** One shortcut: a key with an exact set of modifiers and the command it runs. */
struct FZVHotkeyAction
{
    /** Flags bit: the action works as a shortcut but is not listed in the shortcuts viewer. */
    static constexpr int32 HiddenFromViewer = 2;

    int32 Id = 0;
    /** Who registered it (the tool for tool actions, null for application commands); compared only,
        never dereferenced. */
    const UObject* Owner = nullptr;
    FText Category;
    FString Name;
    FText ShortName;
    FText Description;
    /** EModifierKey bits; a key event must hold exactly these. */
    EModifierKey::Type Modifiers = EModifierKey::None;
    FKey Key;
    int32 Flags = 0;
    std::function<bool()> CanExecute;
    std::function<void()> Execute;
};

/** A named group of the hotkey stack; actions in registration order. */
struct FZVHotkeyGroup
{
    FString Name;
    std::vector<std::shared_ptr<FZVHotkeyAction>> Actions;
};

class UZVHotkeySubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UZVHotkeySubsystem, UGameInstanceSubsystem)

    UZVHotkeySubsystem() = default;

    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    /** Clears the process-wide instance when it is this one. */
    void Deinitialize() override;

    /** Makes this the process-wide instance and pushes the base group "Default". Called once at start-up. */
    void InitializeHotkeys();
    /** The instance stored by InitializeHotkeys, null before it and after Deinitialize. */
    static UZVHotkeySubsystem* GetInstance();

    /** A new action: Id 0, no owner, empty texts, no key, no modifiers or flags, CanExecute true,
        Execute doing nothing. */
    static std::shared_ptr<FZVHotkeyAction> MakeHotkeyAction();

    /** Appends an empty group that becomes the target of registrations; resets the current category. */
    void PushHotkeyGroup(const FString& Name);
    /** Every action registered from now on carries this category, until the next call or push. */
    void SetCurrentCategoryText(const FText& Text);
    /** Appends an action to the top group and returns its id (ids count up from 0 across groups).
        Without any group nothing is registered and the result is -1. Empty functions get the defaults. */
    int32 RegisterHotkeyAction(const FString& Name, const FKey& Key, EModifierKey::Type Modifiers,
                               std::function<void()> Execute, std::function<bool()> CanExecute,
                               const FText& ShortName, const FText& Description, int32 Flags,
                               const UObject* Owner);

    /** On tool start: pushes a group named after the tool ("<display name> Tool") holding the tool's
        actions; an action name "Category|Command" sets the category for it and the actions after it. */
    void PushToolHotkeys(UInteractiveTool* Tool);
    /** On tool end: drops the tool's actions and the top group (pairs with PushToolHotkeys). */
    void PopToolHotkeys(UInteractiveTool* Tool);

    /** A key-down routed to the shortcuts. True (consumed) when it matches a shortcut of any group,
        or while an earlier matched key is still held. */
    bool HandleKeyDown(const FApplicationInputEvent& Event);
    /** A key-up routed to the shortcuts. Releasing the pending key runs the first pending match that
        still fits (when it can execute) and ends the press; the result is whether a command ran.
        Other keys released during the press are consumed; with nothing pending the result is false. */
    bool HandleKeyUp(const FApplicationInputEvent& Event);
    /** For a key-up that the interface took instead of the shortcuts: when it releases the pending
        key, the press ends without running anything, so later shortcuts are not swallowed. */
    void ReleasePendingKey(const FApplicationInputEvent& Event);

    /** Lists the groups from the top of the stack down into Table for the shortcuts viewer: a section
        per group with actions, a table group per change of category, a row per action not hidden. */
    void AddHotkeysToTable(ZV::HotkeyTable& Table) const;

    const std::vector<FZVHotkeyGroup>& GetGroups() const { return Groups; }
    bool IsKeyPending() const { return KeyPending; }

protected:
    int32 NextActionId = 0;
    FText CurrentCategory;
    /** The last group is the top of the stack. */
    std::vector<FZVHotkeyGroup> Groups;
    /** A key-down matched and its key-up has not arrived yet. */
    bool KeyPending = false;
    /** Matches of the pending key-down: group index in the low 32 bits, action index in the high. */
    std::vector<uint64> PendingMatches;
    FKey PendingKey;

private:
    static EModifierKey::Type ModifierBits(const FApplicationInputEvent& Event);
    const FZVHotkeyAction* FindPendingCandidate(const FKey& Key, EModifierKey::Type Modifiers) const;
    void ClearPending();
};
