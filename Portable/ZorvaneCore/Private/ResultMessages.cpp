/*
 * Collects result messages with a code, severity, text and optional value, and can sort them with
 * the highest severity first.
 */
#include "ZorvaneCore/ResultMessages.h"

#include <algorithm>

namespace ZV
{

void ResultMessages::AddMessage(std::int32_t code, std::int32_t severity, const char* text, std::uint64_t value)
{
    // The slot is already constructed and may hold an earlier message: overwrite every field.
    ResultMessage& message = m_messages[m_messages.append_n(1)];
    message.Code = code;
    message.Severity = severity;
    message.Text.assign(text != nullptr ? text : "");
    message.Value = value;
    // A value of 0 counts as no value.
    message.HasValue = value != 0;
    message.HostBytes = {};
    message.HostData.reset();
}

void ResultMessages::AddError(const char* text, std::uint64_t value) { AddMessage(0, ResultMessage::Error, text, value); }

void ResultMessages::AddUniqueError(ResultMessages* list, std::int32_t code, const char* text, std::uint64_t value)
{
    if (list == nullptr)
        return;
    // Only the code is compared, so an earlier message of any severity or text blocks the new one.
    // AddError uses code 0, so its messages also block a unique error with code 0.
    for (const ResultMessage& message : *list)
    {
        if (message.Code == code)
            return;
    }
    list->AddMessage(code, ResultMessage::Error, text, value);
}

ResultMessages& ResultMessages::SortBySeverity()
{
    // std::sort is not stable: messages of equal severity may change their relative order.
    std::sort(m_messages.begin(), m_messages.end(),
              [](const ResultMessage& a, const ResultMessage& b) { return a.Severity > b.Severity; });
    return *this;
}

} // namespace ZV
