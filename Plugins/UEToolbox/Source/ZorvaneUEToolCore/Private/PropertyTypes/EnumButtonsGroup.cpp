/*
 * Holds a row of enum buttons and the selected index, which is read and written through a shared
 * target of callbacks. SimpleInitialize binds such a target to this object, and the destructor
 * empties it.
 */
#include "PropertyTypes/EnumButtonsGroup.h"

#include "UObject/Reflection.h"

BEGIN_STRUCT(FZVEnumButtonsGroup, "ZorvaneUEToolCore")
    OBJECT_PROPERTY(SelectedIndex)
END_STRUCT()

FZVEnumButtonsGroup::FZVEnumButtonsGroup(const FZVEnumButtonsGroup& Other) : SelectedIndex(Other.SelectedIndex)
{
}

FZVEnumButtonsGroup& FZVEnumButtonsGroup::operator=(const FZVEnumButtonsGroup& Other)
{
    // Items and targets are not copied, because a self-bound target's callbacks capture the
    // address of the other group.
    SelectedIndex = Other.SelectedIndex;
    return *this;
}

FZVEnumButtonsGroup::~FZVEnumButtonsGroup()
{
    // The tool may still hold the target; emptied callbacks tell it the group is gone.
    if (const std::shared_ptr<FZVEnumButtonsTarget> Bound = SelfBoundTarget.lock())
    {
        *Bound = FZVEnumButtonsTarget();
    }
}

std::shared_ptr<FZVEnumButtonsTarget> FZVEnumButtonsGroup::SimpleInitialize()
{
    Items.clear();
    auto NewTarget = std::make_shared<FZVEnumButtonsTarget>();
    NewTarget->GetSelectedIndex = [this] { return SelectedIndex; };
    NewTarget->SetSelectedIndex = [this](int32 NewIndex) { SelectedIndex = NewIndex; };
    NewTarget->IsEnabled = [] { return true; };
    NewTarget->IsVisible = [] { return true; };
    Target = NewTarget;
    // Remembered separately, so the destructor clears only the target whose callbacks capture
    // this.
    SelfBoundTarget = NewTarget;
    return NewTarget;
}

void FZVEnumButtonsGroup::AddItem(FZVEnumButton Item)
{
    Items.push_back(std::move(Item));
}

void FZVEnumButtonsGroup::AddItemsFromStrings(const std::vector<FString>& Strings)
{
    Items.reserve(Items.size() + Strings.size());
    for (size_t Index = 0; Index < Strings.size(); ++Index)
    {
        const FString& Text = Strings[Index];
        // The value is the position in Strings: "A", "B" get 0 and 1.
        Items.push_back(FZVEnumButton{Text, static_cast<int32>(Index), FText::FromString(Text), FText::FromString(Text)});
    }
}
