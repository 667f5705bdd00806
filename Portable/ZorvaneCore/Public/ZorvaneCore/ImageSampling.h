#pragma once

#include "ZorvaneCore/Vector2.h"

#include <cstdint>

namespace ZV
{

// Bilinear sample of a width x height RGBA8 image (4 bytes per pixel, row-major) at `position` in
// pixel units, pixel centres at +0.5 and taps clamped to the image; each byte is truncated toward
// zero into out[0..3]. Returns false, writing nothing, when x is outside [0, width] or y outside
// [0, height] (or NaN), or the image is null or empty.
bool SampleImageBilinearRGBA8(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              const Vector2d& position, std::uint8_t out[4]);

} // namespace ZV
