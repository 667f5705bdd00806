/*
 * Implements a checkbox bound to a boolean source, handing writes unchanged to StoreValue().
 */
#include "ZorvaneUI/Checkbox.h"

namespace ZV
{

Checkbox::Checkbox(const std::string& label, std::shared_ptr<BoolSource> source)
    : ValueWidget(WidgetKind::Checkbox, label, std::move(source))
{
}

void Checkbox::SetValue(bool value)
{
    StoreValue(value);
}

} // namespace ZV
