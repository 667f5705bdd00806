/*
 * Presents a choice among items as an index, served by callbacks that must be set through an
 * initialize call before use. The inline variant keeps its own item list and translates between
 * the values its owner stores and the indices a widget works with. Its callbacks capture `this`,
 * so they stay tied to the object they were set up on, and a copy would still refer to the first
 * one.
 */
#include "ZorvaneUI/EnumSource.h"

namespace ZV
{

void EnumSource::Initialize(std::function<int()> getter, std::function<void(int)> setter,
                            std::function<int()> itemCount, std::function<EnumValueText(int)> itemAt,
                            std::function<bool()> enabled)
{
    Getter = std::move(getter);
    Setter = std::move(setter);
    ItemCount = std::move(itemCount);
    ItemAt = std::move(itemAt);
    // An empty callback leaves an earlier EnabledIf in place instead of clearing it.
    if (enabled)
        EnabledIf = std::move(enabled);
}

int EnumSource::GetValue() const
{
    return Getter();
}

void EnumSource::SetValue(int index)
{
    Setter(index);
}

int EnumSource::GetItemCount() const
{
    return ItemCount();
}

EnumSource::EnumValueText EnumSource::GetItem(int index) const
{
    return ItemAt(index);
}

bool EnumSource::IsEnabled() const
{
    return !EnabledIf || EnabledIf();
}

// The two unnamed callbacks are dropped, because the items come from the list that AddItem()
// fills.
void InlineEnumSource::Initialize(std::function<int()> getter, std::function<void(int)> setter,
                                  std::function<int()>, std::function<EnumValueText(int)>,
                                  std::function<bool()> enabled)
{
    Initialize(std::move(getter), std::move(setter), std::move(enabled));
}

void InlineEnumSource::AddItem(const EnumValueText& item)
{
    Items.push_back(item);
    // The first item with a value keeps the mapping: for values 5, 7, 5, choosing index 2 stores
    // 5, which reads back as index 0.
    ValueToIndex.try_emplace(item.Value, static_cast<int>(Items.size()) - 1);
}

void InlineEnumSource::AddItem(int value, const std::string& label)
{
    AddItem(EnumValueText{value, label, {}});
}

// Keeps the raw pointer, so the integer must outlive every use of the callbacks.
void InlineEnumSource::InitializeFromReference(int* value, std::function<bool()> enabled)
{
    Getter = [this, value]() { return IndexOfValue(*value); };
    Setter = [this, value](int index) {
        if (const EnumValueText* item = FindItem(index))
            *value = item->Value;
    };
    if (enabled)
        EnabledIf = std::move(enabled);
    initialize_inline();
}

void InlineEnumSource::Initialize(std::function<int()> getter, std::function<void(int)> setter,
                                  std::function<bool()> enabled)
{
    // For items valued 10, 20 and 30, a getter returning 20 reads as index 1, and SetValue(2)
    // hands 30 to the setter.
    Getter = [this, getter = std::move(getter)]() { return IndexOfValue(getter()); };
    Setter = [this, setter = std::move(setter)](int index) {
        if (const EnumValueText* item = FindItem(index))
            setter(item->Value);
    };
    if (enabled)
        EnabledIf = std::move(enabled);
    initialize_inline();
}

void InlineEnumSource::initialize_inline()
{
    // Looks at Items when called, so items added after initialization are counted too.
    ItemCount = [this]() { return static_cast<int>(Items.size()); };
    ItemAt = [this](int index) {
        const EnumValueText* item = FindItem(index);
        return item ? *item : EnumValueText{};
    };
}

int InlineEnumSource::IndexOfValue(int value) const
{
    const auto found = ValueToIndex.find(value);
    // A value that matches no item reads as 0, the same as the first item.
    return found == ValueToIndex.end() ? 0 : found->second;
}

// Null marks an index outside the list: the setters then write nothing, and ItemAt yields a
// default item.
const EnumSource::EnumValueText* InlineEnumSource::FindItem(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= Items.size())
        return nullptr;
    return &Items[static_cast<std::size_t>(index)];
}

} // namespace ZV
