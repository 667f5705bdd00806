#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZV
{

// The source of an enum widget: an item list and the current item, addressed by item index.
class EnumSource
{
public:
    struct EnumValueText
    {
        EnumValueText() = default;
        // Lets item lists be written as {value, "Label"} or {value, "Label", "Tooltip"}.
        EnumValueText(int value, std::string label, std::string tooltip = {})
            : Value(value)
            , Label(std::move(label))
            , Tooltip(std::move(tooltip))
        {
        }

        int Value = 0;
        std::string Label;
        std::string Tooltip;
    };

    virtual ~EnumSource() = default;

    // Replaces getter, setter, itemCount and itemAt (even with empty ones); installs enabled only
    // when it is not empty.
    virtual void Initialize(std::function<int()> getter, std::function<void(int)> setter,
                            std::function<int()> itemCount, std::function<EnumValueText(int)> itemAt,
                            std::function<bool()> enabled);
    // The current item index.
    virtual int GetValue() const;
    // Selects the item at index.
    virtual void SetValue(int index);
    virtual int GetItemCount() const;
    // The item at index, which must lie in [0, GetItemCount()).
    virtual EnumValueText GetItem(int index) const;
    // True when EnabledIf is empty or returns true.
    virtual bool IsEnabled() const;

    std::function<int()> Getter;
    std::function<void(int)> Setter;
    std::function<int()> ItemCount;
    std::function<EnumValueText(int)> ItemAt;
    std::function<bool()> EnabledIf;
};

// An enum source that keeps its own item list and translates between the item indices of the
// widgets and the item values of the application, whose getter and setter deal in values.
// An empty list reads as index 0 while it has no item 0, so the item functions check their
// index: an index outside the list reads as an empty item and selecting it changes nothing.
class InlineEnumSource : public EnumSource
{
public:
    InlineEnumSource() = default;
    // Its functions refer to this object's item list, so a copy would read the original's.
    InlineEnumSource(const InlineEnumSource&) = delete;
    InlineEnumSource& operator=(const InlineEnumSource&) = delete;

    // Discards itemCount and itemAt and forwards to the three-function Initialize.
    void Initialize(std::function<int()> getter, std::function<void(int)> setter, std::function<int()> itemCount,
                    std::function<EnumValueText(int)> itemAt, std::function<bool()> enabled) override;

    // Appends item; a value already listed keeps mapping to its first item.
    virtual void AddItem(const EnumValueText& item);
    // Appends an item with an empty tooltip.
    virtual void AddItem(int value, const std::string& label);
    // Binds to *value, which must outlive the source. A value not in the list reads as index 0.
    virtual void InitializeFromReference(int* value, std::function<bool()> enabled);
    // Binds to a value getter and setter. A value not in the list reads as index 0.
    virtual void Initialize(std::function<int()> getter, std::function<void(int)> setter,
                            std::function<bool()> enabled);

    std::vector<EnumValueText> Items;
    std::unordered_map<int, int> ValueToIndex;

protected:
    // Installs ItemCount and ItemAt over Items; they read Items at each call. An index outside
    // the list gives an empty item.
    virtual void initialize_inline();

private:
    int IndexOfValue(int value) const;
    // The item at index, or null when index lies outside the list.
    const EnumValueText* FindItem(int index) const;
};

} // namespace ZV
