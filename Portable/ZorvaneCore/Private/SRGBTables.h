#pragma once

#include <array>
#include <cstdint>

namespace ZV::Detail
{

// Number of segments of the float-to-sRGB8 table: 13 binary exponents from 2^-13 to 1, each split
// into 8 segments by the top three mantissa bits.
inline constexpr int LinearToSRGB8SegmentCount = 104;
// Bits of the smallest input, 2^-13; smaller values encode to 0 anyway.
inline constexpr std::uint32_t LinearToSRGB8FirstBits = 0x39000000u;

// Builds the segment table from the sRGB encoding curve: entry = bias << 16 | scale, where the
// segment's byte is (bias * 512 + scale * t) >> 16 for the next 8 mantissa bits t. Each segment is a
// least-squares line through the exact curve (scaled to 0..255, plus 0.5 so truncation rounds).
std::array<std::uint32_t, LinearToSRGB8SegmentCount> BuildLinearToSRGB8Table();

// The exact sRGB encoding of a linear value in [0, 1], as a real number of byte units (0 to 255).
double EncodeSRGBExact(double linear);

// The 256-entry decoding table: linear value of each sRGB byte.
const std::array<float, 256>& SRGBDecodeTable();

} // namespace ZV::Detail
