#pragma once

#include "ZorvaneUI/ValueWidget.h"

namespace ZV
{

// A text value. Multiline edits the text in a box several lines high.
class TextEntry : public ValueWidget<StringSource, std::string>
{
public:
    TextEntry(const std::string& label, std::shared_ptr<StringSource> source);

    void SetValue(std::string value) override;

    bool Multiline = false;

protected:
    TextEntry(WidgetKind kind, const std::string& label, std::shared_ptr<StringSource> source);
};

// A text value edited as a prompt: a preview box and a large editor.
class PromptEntry : public TextEntry
{
public:
    PromptEntry(const std::string& label, std::shared_ptr<StringSource> source);
};

// Read-only text. It has the operations of a text entry, but the view never writes its value.
class TextView : public ValueWidget<StringSource, std::string>
{
public:
    TextView(const std::string& label, std::shared_ptr<StringSource> source);

    void SetValue(std::string value) override;

    bool Multiline = false;
};

} // namespace ZV
