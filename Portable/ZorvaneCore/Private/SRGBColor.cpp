/*
 * Converts between 8-bit sRGB and linear float colour using precomputed tables. Decoding is a
 * direct lookup per byte; encoding picks a line segment by the float's bit pattern and evaluates
 * it in integers. Alpha is linear and is only rescaled.
 */
#include "ZorvaneCore/SRGBColor.h"

#include "SRGBTables.h"

#include <bit>

namespace ZV
{
namespace
{
const std::array<std::uint32_t, Detail::LinearToSRGB8SegmentCount>& LinearToSRGB8Table()
{
    // Built on the first call and shared afterwards; the language makes this initialisation
    // thread-safe.
    static const auto table = Detail::BuildLinearToSRGB8Table();
    return table;
}
} // namespace

Vector4f SRGBToLinear(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const auto& decode = Detail::SRGBDecodeTable();
    const float alpha = float(a) * 0.003921569f;
    // Rounding may carry 255 * 0.003921569 just past 1, hence the limit.
    return {decode[r], decode[g], decode[b], alpha > 1.0f ? 1.0f : alpha};
}

Vector3f SRGBToLinear(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const auto& decode = Detail::SRGBDecodeTable();
    return {decode[r], decode[g], decode[b]};
}

std::uint8_t LinearToSRGB8(float linear)
{
    constexpr float lowest = 0x1p-13f;
    constexpr float highest = 0x1.fffffep-1f; // 0.99999994, the largest float below 1
    // Written so that NaN takes the lower bound: an unclamped NaN would index past the table.
    const float clamped = !(linear > lowest) ? lowest : (linear > highest ? highest : linear);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(clamped);
    // Exponent and top three mantissa bits select the entry: 0.5 is 0x3F000000, giving entry 96,
    // and the upper clamp gives 103, the last one.
    const std::uint32_t entry = LinearToSRGB8Table()[(bits - Detail::LinearToSRGB8FirstBits) >> 20];
    const std::uint32_t bias = entry >> 16;
    const std::uint32_t scale = entry & 0xFFFFu;
    const std::uint32_t t = (bits >> 12) & 0xFFu;
    return std::uint8_t((bias * 512u + scale * t) >> 16);
}

std::array<std::uint8_t, 3> LinearToSRGB8(const Vector3f& linear)
{
    return {LinearToSRGB8(linear.x), LinearToSRGB8(linear.y), LinearToSRGB8(linear.z)};
}

} // namespace ZV
