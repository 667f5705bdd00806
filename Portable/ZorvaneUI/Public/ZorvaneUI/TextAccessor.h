#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ZV
{

// The shared holder of a label or title. A static accessor answers its Text; a non-static one
// answers what its Getter returns at each call, which is how busy labels animate (the Getter may
// rewrite this accessor's own Text and return it).
struct TextAccessor
{
    std::string Text;
    bool IsStatic = false;
    std::function<const std::string&()> Getter;

    TextAccessor() = default;
    // A static accessor holding text.
    explicit TextAccessor(std::string text);

    // Text when static, otherwise Getter(); a non-static accessor must have a Getter.
    const std::string& GetText() const;
};

// A new static accessor holding text.
std::shared_ptr<TextAccessor> MakeStaticText(const std::string& text);

} // namespace ZV
