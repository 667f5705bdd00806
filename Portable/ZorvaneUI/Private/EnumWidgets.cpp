/*
 * Connects enum widgets to a shared EnumSource, with both reads and writes expressed as item
 * indices. The combo and button forms share this logic and differ in their widget kind, and the
 * button form also offers tooltips.
 */
#include "ZorvaneUI/EnumWidgets.h"

namespace ZV
{

int EnumValueWidget::GetValue() const
{
    return Source->GetValue();
}

void EnumValueWidget::SetValue(int index)
{
    Source->SetValue(index);
    // Comes after the write so that the source is already updated, and runs even if the source
    // ignored the index.
    NotifyValueChanged();
}

int EnumValueWidget::GetItemCount() const
{
    return Source->GetItemCount();
}

EnumSource::EnumValueText EnumValueWidget::GetItem(int index) const
{
    return Source->GetItem(index);
}

bool EnumValueWidget::IsEnabled() const
{
    return Enabled && Source->IsEnabled();
}

EnumComboSelector::EnumComboSelector(const std::string& label, std::shared_ptr<EnumSource> source)
    : EnumValueWidget(WidgetKind::EnumComboSelector, label, std::move(source))
{
}

EnumButtonSet::EnumButtonSet(const std::string& label, std::shared_ptr<EnumSource> source)
    : EnumValueWidget(WidgetKind::EnumButtonSet, label, std::move(source))
{
}

std::string EnumButtonSet::GetItemTooltip(int index) const
{
    // GetItem() returns a temporary, so the tooltip is returned by value.
    return Source->GetItem(index).Tooltip;
}

} // namespace ZV
