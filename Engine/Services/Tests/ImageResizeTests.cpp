/*
 * Drives FImage::ResizeTo with small images whose bytes are chosen so that the right result can be
 * worked out by hand, then compares the destination's raw data with it. MakeFilled builds the
 * sources and the expected results of the uniform cases, while the other tests write their pixels
 * straight into RawData. The cases cover filtering in linear light, float images with slices, a
 * change of format during the resize, and sizes that are refused.
 */
#include "Image/Image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Pixel repeats over the raw bytes, not over pixels, so its length has to match or divide the
// bytes per pixel: four values fill BGRA8, a single 255 fills any 8-bit format. It must not be
// empty, as its size is the modulus.
FImage MakeFilled(int32 SizeX, int32 SizeY, std::vector<uint8> Pixel, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    FImage Image(SizeX, SizeY, Format, Gamma);
    for (size_t I = 0; I < Image.RawData.size(); ++I) Image.RawData[I] = Pixel[I % Pixel.size()];
    return Image;
}

struct FResizeSize
{
    int32 FromX, FromY, ToX, ToY;
};

TEST(ImageResize, AUniformImageStaysUniformAtAnySize)
{
    // In order: same size, shrinking, enlarging, growing from one pixel, one axis shrinking while
    // the other grows, and collapsing to one pixel.
    const FResizeSize Sizes[] = {{16, 16, 16, 16}, {16, 16, 5, 3}, {3, 5, 64, 47}, {1, 1, 9, 9}, {100, 1, 1, 100}, {37, 29, 1, 1}};
    const std::vector<uint8> Pixel = {30, 144, 230, 77};
    for (const FResizeSize& Size : Sizes)
    {
        SCOPED_TRACE(testing::Message() << Size.FromX << "x" << Size.FromY << " -> " << Size.ToX << "x" << Size.ToY);
        const FImage Source = MakeFilled(Size.FromX, Size.FromY, Pixel, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        FImage Dest;
        ASSERT_TRUE(Source.ResizeTo(Dest, Size.ToX, Size.ToY, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
        EXPECT_EQ(Dest.SizeX, Size.ToX);
        EXPECT_EQ(Dest.SizeY, Size.ToY);
        // The comparison is exact, so filter weights that do not sum to one, or an sRGB round trip
        // that loses a step, would show up here.
        EXPECT_EQ(Dest.RawData, MakeFilled(Size.ToX, Size.ToY, Pixel, ERawImageFormat::BGRA8, EGammaSpace::sRGB).RawData);
    }
}

TEST(ImageResize, ShrinkingAveragesLinearLightAndEnlargingInterpolates)
{
    // 2 x 2 blocks of black and white: halving keeps the blocks, a single pixel is their mean in
    // linear light, which sRGB encodes as 188, not 128.
    FImage Checker(4, 4, ERawImageFormat::G8, EGammaSpace::sRGB);
    // Rows 0 and 1 become 0 0 255 255, rows 2 and 3 become 255 255 0 0.
    for (int32 Y = 0; Y < 4; ++Y)
        for (int32 X = 0; X < 4; ++X) Checker.RawData[Y * 4 + X] = ((X / 2 + Y / 2) % 2) ? 255 : 0;
    FImage Half, Single;
    ASSERT_TRUE(Checker.ResizeTo(Half, 2, 2, ERawImageFormat::G8, EGammaSpace::sRGB));
    EXPECT_EQ(Half.RawData, (std::vector<uint8>{0, 255, 255, 0}));
    ASSERT_TRUE(Checker.ResizeTo(Single, 1, 1, ERawImageFormat::G8, EGammaSpace::sRGB));
    // Half the pixels are white, so the linear mean is 0.5; its sRGB encoding is about 0.735, and
    // 0.735 * 255 rounds to 188.
    EXPECT_EQ(Single.RawData, (std::vector<uint8>{188}));

    // Linear black to white enlarged: the ends hold their values, the middle rises evenly.
    FImage Ramp(2, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    Ramp.RawData = {0, 255};
    FImage Wide;
    ASSERT_TRUE(Ramp.ResizeTo(Wide, 4, 1, ERawImageFormat::G8, EGammaSpace::Linear));
    // The four output centres lie at source positions -0.25, 0.25, 0.75 and 1.25. The outer two
    // clamp to the end pixels, the inner two give 63.75 and 191.25 before rounding.
    EXPECT_EQ(Wide.RawData, (std::vector<uint8>{0, 64, 191, 255}));
}

TEST(ImageResize, EveryRowIsFilteredAcrossTaskBoundariesAndSlices)
{
    // Rows 0..199 hold their own index in a float image of two slices; halving the height must
    // give each output row the mean of its two source rows, whatever worker wrote it.
    FImage Rows(3, 200, 2, ERawImageFormat::R32F, EGammaSpace::Linear);
    for (int32 Slice = 0; Slice < 2; ++Slice)
        for (int32 Y = 0; Y < 200; ++Y)
            for (int32 X = 0; X < 3; ++X)
            {
                // The offset of 1000 exceeds every row index, so a row taken from the wrong slice
                // cannot pass for the right one.
                const float Value = float(Y + 1000 * Slice);
                std::memcpy(Rows.RawData.data() + ((Slice * 200 + Y) * 3 + X) * 4, &Value, 4);
            }
    FImage Halved;
    ASSERT_TRUE(Rows.ResizeTo(Halved, 3, 100, ERawImageFormat::R32F, EGammaSpace::Linear));
    ASSERT_EQ(Halved.NumSlices, 2);
    for (int32 Slice = 0; Slice < 2; ++Slice)
        for (int32 Y = 0; Y < 100; ++Y)
        {
            float Value = 0;
            std::memcpy(&Value, Halved.RawData.data() + ((Slice * 100 + Y) * 3 + 1) * 4, 4);
            // Output row Y averages source rows 2Y and 2Y + 1: row 99 of slice 1 comes from 1198
            // and 1199 and must be 1198.5.
            ASSERT_NEAR(Value, 2 * Y + 0.5f + 1000 * Slice, 1e-3f) << "slice " << Slice << " row " << Y;
        }
}

TEST(ImageResize, ConvertsWhileResizingAndRefusesBadSizes)
{
    const FImage Mask = MakeFilled(8, 8, {255}, ERawImageFormat::G8, EGammaSpace::Linear);
    FImage Texture;
    ASSERT_TRUE(Mask.ResizeTo(Texture, 3, 2, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    EXPECT_EQ(Texture.Format, ERawImageFormat::BGRA8);
    // Grey spreads to all three colour channels with opaque alpha, and 255 is full scale in both
    // gamma spaces, so every byte stays 255.
    EXPECT_EQ(Texture.RawData, MakeFilled(3, 2, {255}, ERawImageFormat::BGRA8, EGammaSpace::sRGB).RawData);

    EXPECT_FALSE(Mask.ResizeTo(Texture, -1, 4, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    EXPECT_FALSE(Mask.ResizeTo(Texture, 100000, 100000, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    // Texture held 3 x 2 pixels before the refused calls, so a refusal empties the destination
    // instead of leaving the old image. A size of 0 x 0 is different: it succeeds as a valid empty
    // image.
    EXPECT_EQ(Texture.GetNumPixels(), 0);
    EXPECT_TRUE(Mask.ResizeTo(Texture, 0, 0, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
}
} // namespace
