/*
 * Compares the fast linear-to-sRGB byte conversion with a slower exact encoding, and the decoding
 * with the sRGB formula in double precision. The encoder may be one unit off in general, but it
 * must never step downwards as its input rises, and each byte must survive decoding and encoding
 * unchanged.
 */
#include "ZorvaneCore/SRGBColor.h"

#include "SRGBTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace
{

// The exact encoding is already on the 0 to 255 scale; adding a half before floor rounds it to the
// nearest byte.
int CorrectlyRoundedByte(float linear) { return int(std::floor(ZV::Detail::EncodeSRGBExact(linear) + 0.5)); }

TEST(LinearToSRGB8Test, GeneratedTableStartsWithTheKnownEntries)
{
    const auto table = ZV::Detail::BuildLinearToSRGB8Table();
    EXPECT_EQ(table[0], 0x0073000Du);
    EXPECT_EQ(table[1], 0x007A000Du);
    EXPECT_EQ(table[2], 0x0080000Du);
    EXPECT_EQ(table[3], 0x0087000Du);
}

TEST(LinearToSRGB8Test, EverySegmentIsWithinOneUnitOfTheExactEncoding)
{
    // Both ends of every step of every segment: the low 12 bits are what the lookup ignores.
    for (std::uint32_t segment = 0; segment < std::uint32_t(ZV::Detail::LinearToSRGB8SegmentCount); ++segment)
    {
        for (std::uint32_t step = 0; step < 256; ++step)
        {
            for (std::uint32_t low : {0x000u, 0xFFFu})
            {
                // The segment number sits from bit 20 up and the step in bits 12 to 19, giving 256
                // steps of 4096 bit patterns per segment. With 23 mantissa bits, eight segments
                // span one power of two.
                const std::uint32_t bits = ZV::Detail::LinearToSRGB8FirstBits + (segment << 20) + (step << 12) + low;
                const float linear = std::bit_cast<float>(bits);
                ASSERT_LE(std::abs(int(ZV::LinearToSRGB8(linear)) - CorrectlyRoundedByte(linear)), 1)
                    << "segment " << segment << " step " << step << " value " << linear;
            }
        }
    }
}

TEST(LinearToSRGB8Test, DenseSweepIsCloseAndNeverDecreases)
{
    int previous = 0;
    int offByOne = 0;
    int samples = 0;
    // Positive floats sort like their bit patterns, so this climbs from 2^-15 to just below 1. The
    // odd stride keeps changing the low bits.
    for (std::uint32_t bits = 0x38000000u; bits < 0x3F800000u; bits += 37)
    {
        const float linear = std::bit_cast<float>(bits);
        const int byte = ZV::LinearToSRGB8(linear);
        const int difference = std::abs(byte - CorrectlyRoundedByte(linear));
        ASSERT_LE(difference, 1) << linear;
        ASSERT_GE(byte, previous) << linear;
        previous = byte;
        // The assertion above limits the difference to 0 or 1, so the sum counts the inexact
        // samples.
        offByOne += difference;
        ++samples;
    }
    EXPECT_LT(offByOne, samples / 10) << "most bytes should be exact";
}

TEST(LinearToSRGB8Test, OutOfRangeInputsClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN of either sign counts as black, and 0.99999994f is the largest float below 1.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {-1.0f, 0}, {1e-30f, 0}, {-inf, 0}, {nan, 0}, {-nan, 0},
                                           {1.0f, 255}, {0.99999994f, 255}, {7.5f, 255}, {inf, 255}, {0.5f, 188}};
    for (const auto& [linear, expected] : cases)
        EXPECT_EQ(int(ZV::LinearToSRGB8(linear)), expected) << linear;
    EXPECT_EQ(ZV::LinearToSRGB8(ZV::Vector3f(0.0f, 0.5f, 1.0f)), (std::array<std::uint8_t, 3>{0, 188, 255}));
}

TEST(SRGBToLinearTest, DecodesEveryByteAndRoundTrips)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        const double c = byte / 255.0;
        // Byte 10 (0.0392) is the last on the straight part of the curve; byte 11 (0.0431) already
        // takes the power branch.
        const double exact = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        const std::uint8_t b = std::uint8_t(byte);
        const ZV::Vector4f linear = ZV::SRGBToLinear(b, b, b, b);
        EXPECT_NEAR(linear.x, exact, 1e-7) << byte;
        EXPECT_EQ(linear.x, linear.y);
        EXPECT_EQ(ZV::SRGBToLinear(b, 0, 0).x, linear.x);
        // Alpha skips the curve and is just byte / 255, and rounding must not push it above 1.
        EXPECT_NEAR(linear.w, byte / 255.0, 1e-6);
        EXPECT_LE(linear.w, 1.0f);
        EXPECT_EQ(int(ZV::LinearToSRGB8(linear.x)), byte) << "round trip";
    }
    EXPECT_EQ(ZV::SRGBToLinear(0, 0, 0, 255).w, 1.0f);
}

} // namespace
