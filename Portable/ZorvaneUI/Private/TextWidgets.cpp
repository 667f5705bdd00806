/*
 * Builds the string-valued widgets on ValueWidget, each constructor passing its own kind and
 * source, while SetValue hands the new string to StoreValue unchanged.
 */
#include "ZorvaneUI/TextWidgets.h"

namespace ZV
{

TextEntry::TextEntry(const std::string& label, std::shared_ptr<StringSource> source)
    : TextEntry(WidgetKind::TextEntry, label, std::move(source))
{
}

// Lets a derived entry such as PromptEntry reuse this class under a different kind.
TextEntry::TextEntry(WidgetKind kind, const std::string& label, std::shared_ptr<StringSource> source)
    : ValueWidget(kind, label, std::move(source))
{
}

void TextEntry::SetValue(std::string value)
{
    StoreValue(value);
}

PromptEntry::PromptEntry(const std::string& label, std::shared_ptr<StringSource> source)
    : TextEntry(WidgetKind::PromptEntry, label, std::move(source))
{
}

TextView::TextView(const std::string& label, std::shared_ptr<StringSource> source)
    : ValueWidget(WidgetKind::TextView, label, std::move(source))
{
}

void TextView::SetValue(std::string value)
{
    StoreValue(value);
}

} // namespace ZV
