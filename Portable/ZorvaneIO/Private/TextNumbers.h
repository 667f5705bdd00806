#pragma once

#include "DigitRuns.h"

#include <cstdint>

// Number reading for the text formats, independent of the process locale: '.' is always the
// decimal separator. Each function reads like its C library namesake in the "C" locale: the longest
// valid prefix of the NUL-terminated text at `text` counts, and text without one reads as 0. When
// `end` is not null it receives the end of the prefix read (`text` when there is none). When `limit`
// is not null, the text up to it must be readable: digits are then read a word at a time up to it
// (it may lie beyond the number and its NUL, e.g. at the end of the whole buffer).
namespace ZV::TextNumbers
{

// As strtod.
double ToDouble(const char* text, const char** end = nullptr, const char* limit = nullptr);
// As strtof.
float ToFloat(const char* text, const char** end = nullptr, const char* limit = nullptr);
// ToDouble and ToFloat for text that ReadExactDecimal (below) does not read: the complete conversions
// alone, so that a caller that tried the quick reading does not try it twice.
double CompleteToDouble(const char* text, const char** end);
float CompleteToFloat(const char* text, const char** end);
// As atoi (strtol in base 10, then narrowed to 32 bits).
std::int32_t ToInt(const char* text);

// The stricter grammar of text STL numbers: an optional '-', then digits with an optional fraction
// and exponent, or inf, infinity or nan in any case; no '+' and no leading blanks. Reads the prefix
// of [first, last) and returns false when there is none, when the value overflows a float, or when a
// non-zero value rounds to zero.
bool ToFiniteOrSpecialFloat(const char* first, const char* last, float& value);

namespace Detail
{
template <typename Real>
struct ExactDecimalLimits;
template <>
struct ExactDecimalLimits<double>
{
    static constexpr std::uint64_t kMaxMantissa = std::uint64_t(1) << 53;
    static constexpr int kMaxPower = 22;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};
template <>
struct ExactDecimalLimits<float>
{
    static constexpr std::uint64_t kMaxMantissa = std::uint64_t(1) << 24;
    static constexpr int kMaxPower = 10;
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};

// The exponent after 'e' or 'E' at `p`: an optional sign and one to four digits. False (and `p`
// unchanged) for any other form, including an 'e' that ends the number ("1e", "1e+").
inline bool ReadShortExponent(const char*& p, int& exponent)
{
    const char* q = p + 1;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    int value = 0;
    int digits = 0;
    for (; digits < 4 && DigitRuns::IsDigit(*q); ++q, ++digits)
        value = value * 10 + (*q - '0');
    if (digits == 0 || DigitRuns::IsDigit(*q))
        return false;
    exponent = negative ? -value : value;
    p = q;
    return true;
}
} // namespace Detail

// The plain decimals that are read exactly without the complete conversion: an optional '-', then
// digits with an optional fraction and an optional short exponent, with at most 19 digits that form
// an integer the real type holds exactly, scaled by a power of ten it also holds exactly. One
// correctly rounded multiplication or division then gives the correctly rounded value of the text
// (Clinger's fast path), bit for bit what strtod or strtof gives. Returns false, writing nothing,
// for everything else (longer mantissas, large exponents, hexadecimal, inf and nan, a leading '+'
// or blank), which the complete conversions read. `limit` as above, and never null here.
template <typename Real>
[[gnu::always_inline]] inline bool ReadExactDecimal(const char* text, const char* limit, Real& value, const char** end)
{
    using Limits = Detail::ExactDecimalLimits<Real>;
    const char* p = text;
    const bool negative = *p == '-';
    p += negative ? 1 : 0; // signs come at random: no branch on them
    std::uint64_t integer = 0;
    int integerDigits = 0;
    if (DigitRuns::IsDigit(p[0]) && p[1] == '.') // the common "0.123456": no word load for one digit
    {
        integer = static_cast<std::uint64_t>(p[0] - '0');
        integerDigits = 1;
        ++p;
    }
    else
    {
        integerDigits = DigitRuns::Read(p, limit, integer);
    }
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    if (*p == '.')
    {
        ++p;
        fractionDigits = DigitRuns::Read(p, limit, fraction);
    }
    if (integerDigits + fractionDigits == 0 || integerDigits + fractionDigits > 19)
        return false;
    int exponent = -fractionDigits;
    const char letter = static_cast<char>(*p | 0x20);
    if (letter == 'e')
    {
        int written = 0;
        if (!Detail::ReadShortExponent(p, written))
            return false;
        exponent += written;
    }
    else if (letter == 'x')
    {
        return false; // "0x..." is hexadecimal
    }
    const std::uint64_t mantissa = integer * DigitRuns::kPowersOf10[fractionDigits] + fraction;
    if (mantissa > Limits::kMaxMantissa)
        return false;
    if (mantissa == 0)
        exponent = 0; // zero times any power of ten
    if (exponent < -Limits::kMaxPower || exponent > Limits::kMaxPower)
        return false;
    Real magnitude = static_cast<Real>(mantissa);
    magnitude = exponent < 0 ? magnitude / Limits::kPowers[-exponent] : magnitude * Limits::kPowers[exponent];
    value = negative ? -magnitude : magnitude;
    if (end)
        *end = p;
    return true;
}

// ToDouble and ToFloat for hot loops: the plain decimals are read inline. `limit` must not be null.
[[gnu::always_inline]] inline double ToDoubleInline(const char* text, const char** end, const char* limit)
{
    double value = 0.0;
    if (ReadExactDecimal<double>(text, limit, value, end))
        return value;
    return CompleteToDouble(text, end);
}
[[gnu::always_inline]] inline float ToFloatInline(const char* text, const char** end, const char* limit)
{
    float value = 0.0f;
    if (ReadExactDecimal<float>(text, limit, value, end))
        return value;
    return CompleteToFloat(text, end);
}

} // namespace ZV::TextNumbers
