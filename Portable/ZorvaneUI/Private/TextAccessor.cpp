/*
 * Serves text from a stored string or, when not static, from Getter, which runs at each read.
 */
#include "ZorvaneUI/TextAccessor.h"

namespace ZV
{

TextAccessor::TextAccessor(std::string text)
    : Text(std::move(text))
    , IsStatic(true)
{
}

const std::string& TextAccessor::GetText() const
{
    return IsStatic ? Text : Getter();
}

std::shared_ptr<TextAccessor> MakeStaticText(const std::string& text)
{
    return std::make_shared<TextAccessor>(text);
}

} // namespace ZV
