#pragma once

#include <cstdint>

// Number reading for the text formats, independent of the process locale: '.' is always the
// decimal separator. Each function reads like its C library namesake in the "C" locale: the longest
// valid prefix of the NUL-terminated text at `text` counts, and text without one reads as 0. When
// `end` is not null it receives the end of the prefix read (`text` when there is none).
namespace ZV::TextNumbers
{

// As strtod.
double ToDouble(const char* text, const char** end = nullptr, const char* limit = nullptr);
// As strtof.
float ToFloat(const char* text, const char** end = nullptr, const char* limit = nullptr);
// As atoi (strtol in base 10, then narrowed to 32 bits).
std::int32_t ToInt(const char* text);

// The stricter grammar of text STL numbers: an optional '-', then digits with an optional fraction
// and exponent, or inf, infinity or nan in any case; no '+' and no leading blanks. Reads the prefix
// of [first, last) and returns false when there is none, when the value overflows a float, or when a
// non-zero value rounds to zero.
bool ToFiniteOrSpecialFloat(const char* first, const char* last, float& value);

} // namespace ZV::TextNumbers
