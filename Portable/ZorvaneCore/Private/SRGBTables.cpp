/*
 * Computes the tables used for sRGB conversion: a straight-line fit of the encoding curve for each
 * float segment, and the exact linear value of each byte. The fit samples the curve at the bit
 * patterns the lookup will see, so both must agree on segment and step positions.
 */
#include "SRGBTables.h"

#include <bit>
#include <cmath>

namespace ZV::Detail
{

double EncodeSRGBExact(double linear)
{
    const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

std::array<std::uint32_t, LinearToSRGB8SegmentCount> BuildLinearToSRGB8Table()
{
    std::array<std::uint32_t, LinearToSRGB8SegmentCount> table{};
    constexpr int stepCount = 256;
    // Steps are measured from their mean, 127.5, so the slope is simply the sum of products over
    // the sum of squares.
    constexpr double meanStep = (stepCount - 1) / 2.0;
    for (int segment = 0; segment < LinearToSRGB8SegmentCount; ++segment)
    {
        // Sample each step at the middle of the 12 low mantissa bits that the lookup ignores.
        double sumValue = 0.0;
        double sumStepValue = 0.0;
        double sumStepSquared = 0.0;
        for (int step = 0; step < stepCount; ++step)
        {
            // Segment 96, step 0 gives 0x3F000800, just above 0.5.
            const std::uint32_t bits = LinearToSRGB8FirstBits + (std::uint32_t(segment) << 20) + (std::uint32_t(step) << 12) + 0x800u;
            const double value = EncodeSRGBExact(std::bit_cast<float>(bits));
            const double centred = step - meanStep;
            sumValue += value;
            sumStepValue += centred * value;
            sumStepSquared += centred * centred;
        }
        const double slope = sumStepValue / sumStepSquared;
        const double scale = std::round(slope * 65536.0);
        // Uses the rounded scale, not the exact slope, so that the rounding error cancels at the
        // middle of the segment.
        const double intercept = sumValue / stepCount - scale / 65536.0 * meanStep;
        // The factor 128 and the lookup's 512 together make 65536, which its shift by 16 removes.
        // The result stays near or below 255.5 * 128 = 32704 and so fits the upper 16 bits.
        const double bias = std::round((intercept + 0.5) * 128.0);
        table[segment] = (std::uint32_t(bias) << 16) | std::uint32_t(scale);
    }
    return table;
}

const std::array<float, 256>& SRGBDecodeTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int byte = 0; byte < 256; ++byte)
        {
            const double c = byte / 255.0;
            // Byte 10 (0.0392) still falls on the linear part, byte 11 (0.0431) on the power
            // curve.
            values[byte] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return values;
    }();
    return table;
}

} // namespace ZV::Detail
