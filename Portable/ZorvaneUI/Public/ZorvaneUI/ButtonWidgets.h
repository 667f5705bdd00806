#pragma once

#include "ZorvaneUI/TextAccessor.h"
#include "ZorvaneUI/ValueSources.h"
#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZV
{

// A push button that runs an action.
class ActionButton : public Widget
{
public:
    ActionButton(const std::string& label, std::shared_ptr<ActionSource> action);
    ActionButton(std::shared_ptr<TextAccessor> label, std::shared_ptr<ActionSource> action);

    // Runs the source's action, whether or not the button is enabled.
    virtual void Execute();
    virtual const std::string& GetLabel() const;

    // Enabled and the action source's enabled predicate.
    bool IsEnabled() const override;

    std::shared_ptr<ActionSource> Action;
    std::shared_ptr<TextAccessor> Label;
    // When set and it returns true, the colour it writes becomes the button's colour.
    std::function<bool(Vector4<float>&)> Tint;
};

// A button that shows and flips a bool. Setting its value calls no change callback.
class ToggleButton : public Widget
{
public:
    ToggleButton(const std::string& label, std::shared_ptr<BoolSource> source);

    virtual bool GetValue() const;
    // Writes through the setter and refreshes the source's cache.
    virtual void SetValue(bool value);
    virtual const std::string& GetLabel() const;

    bool IsEnabled() const override;

    std::shared_ptr<BoolSource> Source;
    std::shared_ptr<TextAccessor> Label;
};

// A row of toggle buttons, each with its own bool. Item indices must lie in [0, GetItemCount()).
class ToggleButtonSet : public Widget
{
public:
    struct Item
    {
        std::string Label;
        std::string Tooltip;
        std::shared_ptr<BoolSource> Source;
    };

    explicit ToggleButtonSet(const std::string& label);

    virtual void AddItem(const std::string& label, std::shared_ptr<BoolSource> source, const std::string& tooltip);
    virtual int GetItemCount() const;
    virtual bool GetItemValue(int index) const;
    // Writes through the item's setter and refreshes its cache; calls no change callback.
    virtual void SetItemValue(int index, bool value);
    virtual const std::string& GetItemLabel(int index) const;
    virtual const std::string& GetItemTooltip(int index) const;
    // The item source's enabled predicate, or true when it has none.
    virtual bool IsItemEnabled(int index) const;
    virtual const std::string& GetLabel() const;

    // Enabled and EnabledIf; the items' own predicates answer only through IsItemEnabled.
    bool IsEnabled() const override;

    std::shared_ptr<TextAccessor> Label;
    std::vector<Item> Items;
    std::function<bool()> EnabledIf;
};

} // namespace ZV
