#pragma once

#include <cstdint>

namespace ZV
{

// Pixel layouts of source images (channels x bits per channel, F = float).
enum class EImageFormat : std::uint8_t
{
    R8 = 1,
    BGRA8 = 2, // channel order differs from RGBA, so it always needs a conversion
    RGBA8 = 3,
    R16 = 4,
    RGBA16 = 5,
    RGBA16F = 6,
    RGBA32F = 7,
    R16F = 8,
    R32F = 9,
};

// Whether `format` can serve as wantedChannels x wantedBits (float or not): 0 as it is, 1 after a
// conversion, 2 incompatible (unknown format, other bit depth or number kind, or channels that
// cannot be widened: 1 channel serves 3 or 4, 4 channels serve 3).
int CheckImageFormat(EImageFormat format, int wantedChannels, int wantedBits, bool wantedFloat);

} // namespace ZV
