#pragma once

#include "ZorvaneUI/ValueWidget.h"

namespace ZV
{

// The shared base of the enum widgets: the value is the index of the chosen item.
class EnumValueWidget : public ValueWidget<EnumSource, int>
{
public:
    int GetValue() const override;
    // Selects the item at index through the source, then notifies.
    void SetValue(int index) override;
    virtual int GetItemCount() const;
    // The item at index, in [0, GetItemCount()).
    virtual EnumSource::EnumValueText GetItem(int index) const;

    // Enabled and the source's IsEnabled().
    bool IsEnabled() const override;

protected:
    using ValueWidget::ValueWidget;
};

// One item of a list, chosen in a drop-down.
class EnumComboSelector : public EnumValueWidget
{
public:
    EnumComboSelector(const std::string& label, std::shared_ptr<EnumSource> source);
};

// One item of a list, chosen with a row of buttons.
class EnumButtonSet : public EnumValueWidget
{
public:
    EnumButtonSet(const std::string& label, std::shared_ptr<EnumSource> source);

    virtual std::string GetItemTooltip(int index) const;
};

} // namespace ZV
