#pragma once

// Fixed-size integer names and the few character helpers that engine-style code is written with.
// Characters are UTF-8 bytes throughout: TCHAR is char and TEXT() leaves a literal as it is.

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;
using TCHAR = char;
using ANSICHAR = char;
using UTF8CHAR = char;

#ifndef TEXT
#define TEXT(Literal) Literal
#endif

inline constexpr int32 INDEX_NONE = -1;

#define FORCEINLINE inline
