#pragma once

#include "ZorvaneCore/UnsafeVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ZV
{

// One warning or error of a conversion or export.
struct ResultMessage
{
    static constexpr std::int32_t Warning = 1;
    static constexpr std::int32_t Error = 2;

    std::int32_t Code = 0;
    std::int32_t Severity = Error;
    std::string Text;
    std::uint64_t Value = 0;
    bool HasValue = false;
    // Left empty by the library; free for hosts that attach their own data to a message.
    std::array<std::uint8_t, 16> HostBytes{};
    std::shared_ptr<void> HostData;
};

// Messages in order of addition. Cleared slots keep their text storage for reuse.
class ResultMessages
{
public:
    // Appends {code, severity, text (empty for null)}; a non-zero `value` is stored and marked present.
    void AddMessage(std::int32_t code, std::int32_t severity, const char* text, std::uint64_t value = 0);
    // AddMessage(0, error, text, value).
    void AddError(const char* text, std::uint64_t value = 0);
    // Adds an error with `code` unless `list` is null or already holds a message with that code.
    static void AddUniqueError(ResultMessages* list, std::int32_t code, const char* text, std::uint64_t value = 0);

    // Errors first (decreasing severity); the order among equal severities is not kept.
    ResultMessages& SortBySeverity();

    std::size_t size() const { return m_messages.size(); }
    bool empty() const { return m_messages.empty(); }
    const ResultMessage& operator[](std::size_t index) const { return m_messages[index]; }
    const ResultMessage* begin() const { return m_messages.begin(); }
    const ResultMessage* end() const { return m_messages.end(); }
    void Clear() { m_messages.clear(); }

private:
    unsafe_vector<ResultMessage> m_messages;
};

} // namespace ZV
