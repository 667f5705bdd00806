#pragma once

#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"

#include <array>
#include <cstdint>

namespace ZV
{

// Linear colour of sRGB bytes: r, g and b through the sRGB decoding curve, alpha = a / 255.
Vector4f SRGBToLinear(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// Linear colour of sRGB bytes r, g and b.
Vector3f SRGBToLinear(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// sRGB byte of one linear channel, within one unit of the correctly rounded encoding.
// Values below 2^-13 (and NaN) give 0, values of 1 or more give 255.
std::uint8_t LinearToSRGB8(float linear);
// sRGB bytes (r, g, b) of a linear colour, each channel as above.
std::array<std::uint8_t, 3> LinearToSRGB8(const Vector3f& linear);

} // namespace ZV
