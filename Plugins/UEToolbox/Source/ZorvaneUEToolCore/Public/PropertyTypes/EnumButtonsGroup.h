#pragma once

// A row of mutually exclusive buttons, one per enumeration value, in a tool panel. The selection
// is read and written through a shared target; SimpleInitialize binds it to the group's own
// SelectedIndex.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class UScriptStruct;

struct FZVEnumButton
{
    FString Identifier;
    int32 Value = 0;
    FText Label;
    FText Tooltip;
};

/** Callbacks of an enum group; any may be empty, so check before calling. */
struct FZVEnumButtonsTarget
{
    std::function<int32()> GetSelectedIndex;
    std::function<bool()> IsEnabled;
    std::function<bool()> IsVisible;
    std::function<void(int32 NewIndex)> SetSelectedIndex;
};

struct FZVEnumButtonsGroup
{
    STRUCT_BODY(FZVEnumButtonsGroup)

    FZVEnumButtonsGroup() = default;
    /** Copies SelectedIndex only: a restored tool setting must not replace the items and target
        that the destination's owner set up. Moves are copies too, so keep groups in place (in a
        property set), not in a growing array. */
    FZVEnumButtonsGroup(const FZVEnumButtonsGroup& Other);
    FZVEnumButtonsGroup& operator=(const FZVEnumButtonsGroup& Other);
    /** Empties the callbacks of a target made by SimpleInitialize, which refer to this group. */
    ~FZVEnumButtonsGroup();

    /** Empties Items and installs a new target bound to this group's SelectedIndex (enabled and
        visible always true); returns another reference to it. The group must not move while the
        target is in use. */
    std::shared_ptr<FZVEnumButtonsTarget> SimpleInitialize();
    /** Appends the item at the end of Items. */
    void AddItem(FZVEnumButton Item);
    /** Appends one item per string: identifier, label and tooltip the string, value its index. */
    void AddItemsFromStrings(const std::vector<FString>& Strings);

    int32 SelectedIndex = 0;
    std::shared_ptr<FZVEnumButtonsTarget> Target;
    std::vector<FZVEnumButton> Items;

    // Layout measures for the panel; stored and set by tools, not interpreted here.
    std::array<bool, 2> PresentationFlags{true, false};
    int32 PresentationSize = 9;
    std::array<double, 8> PresentationValues{5.0, 5.0, 3.0, 4.0, 0.0, 0.0, 3.0, 3.0};
    std::array<int32, 2> PresentationCounts{0, 0};
    bool bPresentationCountsSet = false;

private:
    // The target SimpleInitialize bound to this group, so that the destructor can disarm it.
    std::weak_ptr<FZVEnumButtonsTarget> SelfBoundTarget;
};
