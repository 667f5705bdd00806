#pragma once

// IEEE 754 half-precision conversions for the 16-bit floating-point pixel formats.

#include "CoreTypes.h"

#include <bit>
#include <cmath>

namespace HalfFloat
{
inline float ToFloat(uint16 Half)
{
    const uint32 Sign = uint32(Half & 0x8000u) << 16;
    const uint32 Exponent = (Half >> 10) & 0x1Fu;
    const uint32 Mantissa = Half & 0x3FFu;
    if (Exponent == 0)
    {
        // Zero or subnormal: Mantissa x 2^-24.
        const float Magnitude = std::ldexp(float(Mantissa), -24);
        return Sign ? -Magnitude : Magnitude;
    }
    if (Exponent == 0x1F) return std::bit_cast<float>(Sign | 0x7F800000u | (Mantissa << 13));
    return std::bit_cast<float>(Sign | ((Exponent + 112) << 23) | (Mantissa << 13));
}

/** Rounds to the nearest half (ties to even); too large values become infinity, NaN stays NaN. */
inline uint16 FromFloat(float Value)
{
    const uint32 Bits = std::bit_cast<uint32>(Value);
    const uint16 Sign = uint16((Bits >> 16) & 0x8000u);
    const uint32 Magnitude = Bits & 0x7FFFFFFFu;
    if (Magnitude >= 0x7F800000u) return uint16(Sign | 0x7C00u | (Magnitude > 0x7F800000u ? 0x200u : 0u));
    if (Magnitude >= 0x477FF000u) return uint16(Sign | 0x7C00u);  // rounds above 65504
    if (Magnitude < 0x38800000u)
    {
        // Subnormal half: round Magnitude x 2^24 to an integer.
        const float Scaled = std::bit_cast<float>(Magnitude) * 16777216.0f;
        return uint16(Sign | uint16(std::nearbyint(Scaled)));
    }
    const uint32 Rebased = Magnitude - (112u << 23);
    const uint32 Rounded = Rebased + 0xFFFu + ((Rebased >> 13) & 1u);
    return uint16(Sign | uint16(Rounded >> 13));
}
} // namespace HalfFloat
