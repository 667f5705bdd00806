/*
 * Checks bilinear sampling of an RGBA8 image at positions measured in pixels, where pixel centres
 * lie at half-integers. The small test image encodes column, row and pixel index in its channels,
 * so a wrong neighbour or weight changes the result. Failed calls must return false and leave the
 * output as it was.
 */
#include "ZorvaneCore/ImageSampling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// 3 x 2 image whose channels encode the pixel: r = 10 * x, g = 100 * y, b = 7, a = 255 - 40 * (x + 3y).
std::vector<std::uint8_t> MakeImage()
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(10 * x), std::uint8_t(100 * y), 7, std::uint8_t(255 - 40 * (x + 3 * y))});
    return pixels;
}

TEST(ImageSamplingTest, BilinearSamples)
{
    const std::vector<std::uint8_t> image = MakeImage();
    struct Case
    {
        const char* what;
        ZV::Vector2d position;
        std::array<std::uint8_t, 4> expected;
    };
    // At (2.0, 0.5) the sample is midway between columns 1 and 2, so red is (10 + 20) / 2 = 15 and
    // alpha (215 + 175) / 2 = 195. The corners lie half a pixel beyond the outermost centres and
    // take the edge pixel unchanged.
    const Case cases[] = {
        {"origin uses pixel (0, 0)", {0, 0}, {0, 0, 7, 255}},
        {"far corner uses the last pixel", {3, 2}, {20, 100, 7, 55}},
        {"pixel centre", {1.5, 0.5}, {10, 0, 7, 215}},
        {"between two columns", {2.0, 0.5}, {15, 0, 7, 195}},
        {"between rows, truncated", {0.5, 1.2}, {0, 70, 7, 171}}, // 255 - 120 * 0.7 = 171
        {"middle of four pixels", {1.0, 1.0}, {5, 50, 7, 175}},
    };
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 4> out{};
        ASSERT_TRUE(ZV::SampleImageBilinearRGBA8(image.data(), 3, 2, c.position, out.data())) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(ImageSamplingTest, OutsidePositionsAndEmptyImagesFail)
{
    const std::vector<std::uint8_t> image = MakeImage();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a range check that just looks for values below 0 or above
    // the size would let it through.
    const ZV::Vector2d outside[] = {{-0.1, 0}, {0, -0.1}, {3.0001, 1}, {1, 2.0001}, {nan, 1}, {1, nan}};
    for (const ZV::Vector2d& position : outside)
    {
        std::array<std::uint8_t, 4> out = {1, 2, 3, 4};
        EXPECT_FALSE(ZV::SampleImageBilinearRGBA8(image.data(), 3, 2, position, out.data())) << position.x << ", " << position.y;
        EXPECT_EQ(out, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    }
    std::array<std::uint8_t, 4> out{};
    // Position (0, 0) is on the inclusive edge even of a 0 x 0 image, so the size needs its own
    // check.
    EXPECT_FALSE(ZV::SampleImageBilinearRGBA8(image.data(), 0, 0, {0, 0}, out.data()));
    EXPECT_FALSE(ZV::SampleImageBilinearRGBA8(nullptr, 3, 2, {0, 0}, out.data()));
}

} // namespace
