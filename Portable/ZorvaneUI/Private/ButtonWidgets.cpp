/*
 * Implements three button widgets whose captions, state and actions come from shared text
 * accessors and sources. A toggle write passes through the source's Setter and is then read back
 * through its Getter, so the source's Value follows what the setter accepted. Reads of a toggle
 * bypass Value and ask the Getter directly. A button counts as enabled when both its own flag and
 * its source allow it, while a set relies on its flag and an optional condition.
 */
#include "ZorvaneUI/ButtonWidgets.h"

namespace ZV
{

ActionButton::ActionButton(const std::string& label, std::shared_ptr<ActionSource> action)
    : ActionButton(MakeStaticText(label), std::move(action))
{
}

ActionButton::ActionButton(std::shared_ptr<TextAccessor> label, std::shared_ptr<ActionSource> action)
    : Widget(WidgetKind::ActionButton)
    , Action(std::move(action))
    , Label(std::move(label))
{
}

// Runs the callback without consulting IsEnabled(), so callers that honour the disabled state test
// it first.
void ActionButton::Execute()
{
    Action->Action();
}

const std::string& ActionButton::GetLabel() const
{
    return Label->GetText();
}

bool ActionButton::IsEnabled() const
{
    return Enabled && IsSourceEnabled(*Action);
}

ToggleButton::ToggleButton(const std::string& label, std::shared_ptr<BoolSource> source)
    : Widget(WidgetKind::ToggleButton)
    , Source(std::move(source))
    , Label(MakeStaticText(label))
{
}

bool ToggleButton::GetValue() const
{
    return Source->Getter();
}

void ToggleButton::SetValue(bool value)
{
    Source->Setter(value);
    // Reads back instead of copying `value`, because the setter may refuse or adjust it.
    Source->Value = Source->Getter();
}

const std::string& ToggleButton::GetLabel() const
{
    return Label->GetText();
}

bool ToggleButton::IsEnabled() const
{
    return Enabled && IsSourceEnabled(*Source);
}

ToggleButtonSet::ToggleButtonSet(const std::string& label)
    : Widget(WidgetKind::ToggleButtonSet)
    , Label(MakeStaticText(label))
{
}

void ToggleButtonSet::AddItem(const std::string& label, std::shared_ptr<BoolSource> source,
                              const std::string& tooltip)
{
    Items.push_back(Item{label, tooltip, std::move(source)});
}

int ToggleButtonSet::GetItemCount() const
{
    return static_cast<int>(Items.size());
}

// Items are numbered from 0 in the order AddItem() received them. The index is used unchecked here
// and in the other item methods, so it must be below GetItemCount() and not negative.
bool ToggleButtonSet::GetItemValue(int index) const
{
    return Items[static_cast<std::size_t>(index)].Source->Getter();
}

void ToggleButtonSet::SetItemValue(int index, bool value)
{
    BoolSource& source = *Items[static_cast<std::size_t>(index)].Source;
    source.Setter(value);
    source.Value = source.Getter();
}

const std::string& ToggleButtonSet::GetItemLabel(int index) const
{
    return Items[static_cast<std::size_t>(index)].Label;
}

const std::string& ToggleButtonSet::GetItemTooltip(int index) const
{
    return Items[static_cast<std::size_t>(index)].Tooltip;
}

// Covers the item's source alone; the state of the whole set comes from IsEnabled().
bool ToggleButtonSet::IsItemEnabled(int index) const
{
    return IsSourceEnabled(*Items[static_cast<std::size_t>(index)].Source);
}

const std::string& ToggleButtonSet::GetLabel() const
{
    return Label->GetText();
}

bool ToggleButtonSet::IsEnabled() const
{
    // An unset EnabledIf adds no condition, and testing it first avoids calling an empty one.
    return Enabled && (!EnabledIf || EnabledIf());
}

} // namespace ZV
