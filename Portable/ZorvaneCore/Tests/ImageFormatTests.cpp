/*
 * Checks how a format code is matched against a pixel layout, and how Image4f acts on such a match
 * when it is set up. Results 0 and 1 let Initialize go ahead, 2 refuses the format and 3 refuses
 * the size. A refused image stays empty.
 */
#include "ZorvaneCore/Image4f.h"
#include "ZorvaneCore/ImageFormat.h"

#include <gtest/gtest.h>

namespace
{

TEST(ImageFormatTest, CheckImageFormatTable)
{
    using F = ZV::EImageFormat;
    struct Case
    {
        int code;
        int channels, bits;
        bool isFloat;
        int expected;
    };
    // The result depends on the whole layout, not on the code alone: code 9 as 32-bit float gives
    // 0 for one channel, 1 for three or four, and 2 for two.
    const Case cases[] = {
        {7, 4, 32, true, 0},   {9, 4, 32, true, 1},  {9, 3, 32, true, 1},   {9, 2, 32, true, 2},  {9, 1, 32, true, 0},
        {3, 4, 8, false, 0},   {2, 4, 8, false, 1},  {2, 3, 8, false, 1},   {3, 3, 8, false, 1},  {3, 1, 8, false, 2},
        {1, 4, 8, false, 1},   {1, 1, 8, false, 0},  {3, 4, 32, true, 2},   {6, 4, 16, true, 0},  {6, 4, 16, false, 2},
        {5, 4, 16, false, 0},  {4, 3, 16, false, 1}, {8, 1, 16, true, 0},   {8, 4, 32, true, 2},  {0, 4, 32, true, 2},
        {10, 4, 32, true, 2},  {255, 1, 8, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZV::CheckImageFormat(F(c.code), c.channels, c.bits, c.isFloat), c.expected)
            << "code " << c.code << " as " << c.channels << "x" << c.bits << (c.isFloat ? "F" : "");
}

TEST(ImageFormatTest, Image4fInitialize)
{
    struct Case
    {
        int width, height, code;
        int expected;
    };
    // The format results agree with the rows for four 32-bit float channels in the table above: 7
    // gives 0, 9 gives 1 and 3 gives 2. Zero and negative sizes give 3 even with an accepted code.
    const Case cases[] = {{0, 10, 7, 3}, {10, -1, 7, 3}, {4, 4, 3, 2}, {4, 4, 9, 1}, {4, 3, 7, 0}, {2, 2, 99, 2}};
    for (const Case& c : cases)
    {
        ZV::Image4f image;
        const int result = image.Initialize(c.width, c.height, ZV::EImageFormat(c.code));
        EXPECT_EQ(result, c.expected) << c.width << "x" << c.height << " code " << c.code;
        if (result < 2)
        {
            EXPECT_EQ(image.Width, c.width);
            EXPECT_EQ(image.Height, c.height);
            EXPECT_EQ(image.Pixels.size(), std::size_t(c.width * c.height));
            EXPECT_EQ(image.SourceFormat, ZV::EImageFormat(c.code));
        }
        else
        {
            EXPECT_EQ(image.Width, 0);
            EXPECT_TRUE(image.Pixels.empty());
        }
    }
}

} // namespace
