/*
 * Paints stamps onto a 4 by 3 image and checks how the stamps of one stroke combine. The
 * accumulator keeps one record per touched pixel, with the colour from before the stroke and the
 * accumulated stamp colour, and the painted pixel follows from both. Ending the stroke drops the
 * records, so the next stroke starts from what is painted. The fixture's Stamp helper notes each
 * callback call in painted.
 */
#include "ZorvaneCore/PixelStampAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ZV::PixelStampAccumulator;
using ZV::StampChangeRecord;
using ZV::Vector4f;

ZV::Image4f FilledImage(int width, int height, const Vector4f& color)
{
    ZV::Image4f image;
    image.Initialize(width, height, ZV::EImageFormat::RGBA32F);
    for (Vector4f& pixel : image.Pixels)
        pixel = color;
    return image;
}

void ExpectColorNear(const Vector4f& actual, const Vector4f& expected)
{
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], 1e-6f) << "channel " << channel;
}

class PixelStampAccumulatorTest : public ::testing::Test
{
protected:
    bool Stamp(int x, int y, float strength, const Vector4f& color, float opacity)
    {
        return accumulator.AddStamp(PixelStampAccumulator::PackPixel(x, y), strength, color, opacity, image, [&](int px, int py, const Vector4f& c) {
            painted.push_back({px, py, c});
            return true;
        });
    }

    struct Painted
    {
        int X;
        int Y;
        Vector4f Color;
    };

    const Vector4f black{0, 0, 0, 1};
    const Vector4f white{1, 1, 1, 1};
    // Initialised from black, so it has to be declared after it.
    ZV::Image4f image = FilledImage(4, 3, black);
    PixelStampAccumulator accumulator;
    std::vector<Painted> painted;
};

TEST_F(PixelStampAccumulatorTest, OverlappingStampsOfOneStrokeNeverExceedTheOpacity)
{
    accumulator.BeginStroke();
    // Both stamps are limited to 0.5 over the base colour black, so the second leaves the pixel at
    // 0.5; blending over the painted pixel would give 0.75.
    ASSERT_TRUE(Stamp(2, 1, 1.0f, white, 0.5f));
    ASSERT_TRUE(Stamp(2, 1, 1.0f, white, 0.5f));
    ExpectColorNear(image.Pixels[1 * 4 + 2], {0.5f, 0.5f, 0.5f, 1.0f});
    ASSERT_EQ(accumulator.NumRecords(), 1);
    accumulator.ForEachRecord([&](const StampChangeRecord& record) {
        EXPECT_EQ(record.ElementIndex, 6);
        EXPECT_EQ(record.BaseColor, black);
    });
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1].X, 2);
    EXPECT_EQ(painted[1].Y, 1);
    EXPECT_EQ(accumulator.TouchedPixels().size(), 2u) << "repeats are kept";
}

TEST_F(PixelStampAccumulatorTest, StampsBlendIntoTheAccumulatedColour)
{
    // Strength scales the stamp alpha; a second stamp blends its colour in by that weight.
    accumulator.BeginStroke();
    Stamp(0, 0, 0.5f, {1, 0, 0, 1}, 1.0f);
    Stamp(0, 0, 0.5f, {0, 0, 1, 1}, 1.0f);
    std::vector<StampChangeRecord> records;
    accumulator.ForEachRecord([&](const StampChangeRecord& r) { records.push_back(r); });
    ASSERT_EQ(records.size(), 1u);
    // Each stamp has alpha 0.5. Red mixed halfway to blue gives {0.5, 0, 0.5}, alpha grows to 0.5
    // + 0.5 * 0.5 = 0.75, and over black the pixel becomes 0.5 * 0.75 = 0.375.
    ExpectColorNear(records[0].StampColor, {0.5f, 0.0f, 0.5f, 0.75f});
    ExpectColorNear(image.Pixels[0], {0.375f, 0.0f, 0.375f, 1.0f});
}

TEST_F(PixelStampAccumulatorTest, ANewStrokeStartsFromThePaintedColour)
{
    accumulator.BeginStroke();
    Stamp(1, 1, 1.0f, white, 0.5f);
    accumulator.EndStroke();
    EXPECT_EQ(accumulator.NumRecords(), 0);
    EXPECT_TRUE(accumulator.TouchedPixels().empty());

    accumulator.BeginStroke();
    Stamp(1, 1, 1.0f, white, 0.5f);
    accumulator.ForEachRecord([&](const StampChangeRecord& record) { ExpectColorNear(record.BaseColor, {0.5f, 0.5f, 0.5f, 1.0f}); });
    // White at 0.5 over the new base 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, past the limit that holds
    // within one stroke.
    ExpectColorNear(image.Pixels[5], {0.75f, 0.75f, 0.75f, 1.0f});
}

TEST_F(PixelStampAccumulatorTest, ChannelMaskKeepsUnpaintedChannels)
{
    accumulator.ChannelMask = {1, 0, 1, 0};
    image.Pixels[0] = {0.2f, 0.3f, 0.4f, 0.5f};
    // No BeginStroke comes before this: a new accumulator takes stamps at once.
    Stamp(0, 0, 1.0f, white, 1.0f);
    ExpectColorNear(image.Pixels[0], {1.0f, 0.3f, 1.0f, 0.5f});
}

TEST_F(PixelStampAccumulatorTest, PixelsOutsideTheImageAreRefused)
{
    // These are the first column and row past a 4 by 3 image, and negative coordinates, which must
    // still count as outside after going through PackPixel.
    const std::vector<std::pair<int, int>> outside = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}};
    for (const auto& [x, y] : outside)
        EXPECT_FALSE(Stamp(x, y, 1.0f, white, 1.0f)) << x << ", " << y;
    EXPECT_EQ(accumulator.NumRecords(), 0);
    EXPECT_TRUE(accumulator.TouchedPixels().empty());
    EXPECT_TRUE(painted.empty());
    for (const Vector4f& pixel : image.Pixels)
        EXPECT_EQ(pixel, black);
}

TEST_F(PixelStampAccumulatorTest, AddStampReturnsTheCallbackResult)
{
    const bool result = accumulator.AddStamp(PixelStampAccumulator::PackPixel(3, 2), 1.0f, white, 1.0f, image,
                                             [](int, int, const Vector4f&) { return false; });
    EXPECT_FALSE(result);
    // Pixel (3, 2) is element 2 * 4 + 3 = 11.
    EXPECT_EQ(image.Pixels[11], white) << "the pixel is written before the callback";
}

} // namespace
