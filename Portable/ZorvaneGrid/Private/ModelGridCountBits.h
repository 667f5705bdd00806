// The number of set bits of a 32-bit word in a few integer operations: the library builds for the
// baseline instruction set, where std::popcount becomes a library call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZV
{

inline std::size_t CountModelGridBits(uint32_t bits)
{
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    return std::size_t((((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

} // namespace ZV
