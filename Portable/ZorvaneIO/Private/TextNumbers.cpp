#include "TextNumbers.h"

#include "DigitRuns.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <system_error>

namespace ZV::TextNumbers
{
namespace
{
// The conversions with a "C" locale object behave the same whatever locale the process runs in.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

using DigitRuns::IsDigit;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The end of the run of printable ASCII at `text`; no number character lies beyond it.
const char* NumberTextEnd(const char* text)
{
    while (static_cast<unsigned char>(*text) > ' ' && static_cast<unsigned char>(*text) < 0x7F)
        ++text;
    return text;
}

bool IsHexPrefixed(const char* text)
{
    if (*text == '-' || *text == '+')
        ++text;
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// std::from_chars covers decimal text with exponents and special values; what it does not read
// exactly as strtod does (a leading '+' or blank, hexadecimal, values out of range) goes to the C
// library with the "C" locale.
template <typename Real>
Real CompleteConversion(const char* text, const char** end, Real (*fromCLibrary)(const char*, char**, locale_t))
{
    const char c = *text;
    if ((IsDigit(c) || c == '-' || c == '.' || c == 'i' || c == 'I' || c == 'n' || c == 'N') && !IsHexPrefixed(text))
    {
        Real value = 0;
        const auto [stop, error] = std::from_chars(text, NumberTextEnd(text), value);
        if (error == std::errc())
        {
            if (end)
                *end = stop;
            return value;
        }
    }
    char* stop = nullptr;
    const Real value = fromCLibrary(text, &stop, CLocale());
    if (end)
        *end = stop;
    return value;
}
} // namespace

double ToDouble(const char* text, const char** end, const char* limit)
{
    double value = 0.0;
    if (ReadExactDecimal<double>(text, limit ? limit : NumberTextEnd(text), value, end))
        return value;
    return CompleteConversion<double>(text, end, &strtod_l);
}

float ToFloat(const char* text, const char** end, const char* limit)
{
    float value = 0.0f;
    if (ReadExactDecimal<float>(text, limit ? limit : NumberTextEnd(text), value, end))
        return value;
    return CompleteConversion<float>(text, end, &strtof_l);
}

double CompleteToDouble(const char* text, const char** end)
{
    return CompleteConversion<double>(text, end, &strtod_l);
}

float CompleteToFloat(const char* text, const char** end)
{
    return CompleteConversion<float>(text, end, &strtof_l);
}

std::int32_t ToInt(const char* text)
{
    while (IsSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Up to 18 digits cannot overflow 64 bits; strtol saturates longer ones at the 64-bit range.
    std::uint64_t magnitude = 0;
    int digits = 0;
    for (; IsDigit(*text) && digits < 18; ++text, ++digits)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*text - '0');
    std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (IsDigit(*text))
    {
        constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const std::uint64_t limit = kLimit + (negative ? 1 : 0);
        for (; IsDigit(*text); ++text)
        {
            const std::uint64_t digit = static_cast<std::uint64_t>(*text - '0');
            if (magnitude > (limit - digit) / 10)
            {
                value = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
                break;
            }
            magnitude = magnitude * 10 + digit;
            value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        }
    }
    // atoi keeps the low 32 bits of the long it gets.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

bool ToFiniteOrSpecialFloat(const char* first, const char* last, float& value)
{
    if (first == last || *first == '+')
        return false;
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    (void)end;
    if (error != std::errc())
        return false; // no valid prefix, or out of the float range (overflow or underflow to zero)
    value = parsed;
    return true;
}

} // namespace ZV::TextNumbers
