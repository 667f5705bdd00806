/*
 * Converts small generated images between pixel formats and gamma spaces and compares the
 * resulting bytes. Most round trips must be exact; one through 8-bit linear light is allowed a
 * bounded error. Hand-computed values pin down channel order, sRGB encoding and shared exponents,
 * which a round trip alone can't prove, because two opposite mistakes would cancel out. Invalid
 * sizes, short pixel data and empty images are covered as well, and the half-float functions are
 * tested directly.
 */
#include "Image/HalfFloat.h"
#include "Image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Every combination of a few channel values, in BGRA8 sRGB, so that conversions meet dark,
// middle and bright values in each channel and in alpha.
FImage MakeBGRA8Palette()
{
    const uint8 Levels[] = {0, 1, 54, 128, 200, 254, 255};
    FImage Image(7 * 7 * 7, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    uint8* Pixel = Image.RawData.data();
    for (uint8 B : Levels)
        for (uint8 G : Levels)
            for (uint8 R : Levels)
            {
                // Alpha is derived from red and green, as in 200 ^ 54 = 254, so it varies from
                // pixel to pixel without enlarging the palette of 343.
                Pixel[0] = B, Pixel[1] = G, Pixel[2] = R, Pixel[3] = uint8(R ^ G);
                Pixel += 4;
            }
    return Image;
}

// Holds each 8-bit grey level exactly once, so a round trip checks all of them.
FImage MakeGreyRamp()
{
    FImage Image(256, 1, ERawImageFormat::G8, EGammaSpace::sRGB);
    for (int Value = 0; Value < 256; ++Value) Image.RawData[Value] = uint8(Value);
    return Image;
}

// A size mismatch is reported as a failure, and the loop then stays within the shorter buffer
// instead of reading past its end.
int MaxByteDifference(const std::vector<uint8>& A, const std::vector<uint8>& B)
{
    EXPECT_EQ(A.size(), B.size());
    int Largest = 0;
    for (size_t I = 0; I < std::min(A.size(), B.size()); ++I) Largest = std::max(Largest, std::abs(int(A[I]) - int(B[I])));
    return Largest;
}

struct FRoundTripCase
{
    ERawImageFormat::Type Via;
    EGammaSpace ViaGamma;
    bool bGreyOnly;     // the format keeps one channel: only grey images survive it
    int MaxDifference;  // largest byte difference after going there and back
};

TEST(ImageConversion, EightBitImagesSurviveEveryFormatThatCanHoldThem)
{
    const FRoundTripCase Cases[] = {
        {ERawImageFormat::BGRA8, EGammaSpace::sRGB, false, 0},
        {ERawImageFormat::RGBA16, EGammaSpace::Linear, false, 0},
        {ERawImageFormat::RGBA16F, EGammaSpace::Linear, false, 0},
        {ERawImageFormat::RGBA32F, EGammaSpace::Linear, false, 0},
        {ERawImageFormat::G8, EGammaSpace::sRGB, true, 0},
        {ERawImageFormat::G16, EGammaSpace::Linear, true, 0},
        {ERawImageFormat::R16F, EGammaSpace::Linear, true, 0},
        {ERawImageFormat::R32F, EGammaSpace::Linear, true, 0},
        // 8 bits of linear light cannot hold the dark sRGB steps apart.
        {ERawImageFormat::BGRA8, EGammaSpace::Linear, false, 13},
    };
    const FImage Colour = MakeBGRA8Palette();
    const FImage Grey = MakeGreyRamp();
    for (const FRoundTripCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "via format " << int(Case.Via) << " gamma " << int(Case.ViaGamma));
        // A one-channel format would lose the colours of the palette, so those cases start from
        // the grey ramp.
        const FImage& Source = Case.bGreyOnly ? Grey : Colour;
        FImage There, Back;
        ASSERT_TRUE(Source.CopyTo(There, Case.Via, Case.ViaGamma));
        EXPECT_EQ(There.SizeX, Source.SizeX);
        EXPECT_EQ(int64(There.RawData.size()), There.GetImageSizeBytes());
        // Returns to the source's own format and gamma, since only then can the bytes be compared
        // directly.
        ASSERT_TRUE(There.CopyTo(Back, Source.Format, EGammaSpace::sRGB));
        EXPECT_LE(MaxByteDifference(Back.RawData, Source.RawData), Case.MaxDifference);
    }
}

TEST(ImageConversion, ChannelsLandInTheirPlacesWithTheRightEncoding)
{
    // 2 x 2 RGBA16: red, green, blue (half transparent) and white.
    FImage Wide(2, 2, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    // Texels are in RGBA order while the result is BGRA, so red comes out as {0, 0, 255, 255}. The
    // alpha of 32768 is just above half of the range and becomes 128.
    const uint16 Texels[4][4] = {{65535, 0, 0, 65535}, {0, 65535, 0, 65535}, {0, 0, 65535, 32768}, {65535, 65535, 65535, 65535}};
    std::memcpy(Wide.RawData.data(), Texels, sizeof(Texels));
    FImage Texture;
    ASSERT_TRUE(Wide.CopyTo(Texture, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    EXPECT_EQ(Texture.RawData, (std::vector<uint8>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128, 255, 255, 255, 255}));

    // sRGB byte 128 is 21.6% of linear light, linear 50% is sRGB byte 188.
    FImage Mid(1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    Mid.RawData = {128, 128, 128, 128};
    FImage Linear;
    ASSERT_TRUE(Mid.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear));
    float Values[4];
    std::memcpy(Values, Linear.RawData.data(), sizeof(Values));
    EXPECT_NEAR(Values[0], 0.21586f, 1e-4f);
    EXPECT_NEAR(Values[3], 128 / 255.0f, 1e-6f) << "alpha is never gamma-encoded";

    const float Half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    std::memcpy(Linear.RawData.data(), Half, sizeof(Half));
    FImage Encoded;
    ASSERT_TRUE(Linear.CopyTo(Encoded, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    // Colour goes through the sRGB curve to 188, but alpha is only scaled: 0.5 * 255 = 127.5,
    // which rounds to 128.
    EXPECT_EQ(Encoded.RawData, (std::vector<uint8>{188, 188, 188, 128}));
    // Without gamma encoding the same 0.5 gives grey 128 and not 188.
    ASSERT_TRUE(Linear.CopyTo(Encoded, ERawImageFormat::G8, EGammaSpace::Linear));
    EXPECT_EQ(Encoded.RawData, (std::vector<uint8>{128}));

    // Shared-exponent colour: mantissas 128, 64, 32 with exponent 129 are 1.0, 0.5, 0.25.
    FImage HighRange(1, 1, ERawImageFormat::BGRE8, EGammaSpace::Linear);
    // Bytes are blue, green, red, exponent. The exponent 129 scales each mantissa by 2^(129 - 128
    // - 8) = 1/128, so red is 128 / 128 = 1.0 and blue 32 / 128 = 0.25.
    HighRange.RawData = {32, 64, 128, 129};
    ASSERT_TRUE(HighRange.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear));
    std::memcpy(Values, Linear.RawData.data(), sizeof(Values));
    EXPECT_EQ(Values[0], 1.0f);
    EXPECT_EQ(Values[1], 0.5f);
    EXPECT_EQ(Values[2], 0.25f);
    ASSERT_TRUE(Linear.CopyTo(HighRange, ERawImageFormat::BGRE8, EGammaSpace::Linear));
    EXPECT_EQ(HighRange.RawData, (std::vector<uint8>{32, 64, 128, 129}));
}

TEST(ImageConversion, LargeImagesConvertAlikeInEveryBlock)
{
    // More pixels than one worker's share, with a pattern that shows a misplaced block.
    FImage Source(517, 301, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // I * 7 alone would repeat every 256 bytes; mixing in I >> 9 changes the pattern every 512
    // bytes, so a shifted block doesn't match by chance.
    for (size_t I = 0; I < Source.RawData.size(); ++I) Source.RawData[I] = uint8((I * 7) ^ (I >> 9));
    FImage Wide, Back;
    ASSERT_TRUE(Source.CopyTo(Wide, ERawImageFormat::RGBA16F, EGammaSpace::Linear));
    ASSERT_TRUE(Wide.CopyTo(Back, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    EXPECT_EQ(Back.RawData, Source.RawData);
}

TEST(ImageConversion, BadSizesAndShortDataFailWithAnEmptyResult)
{
    FImage Image;
    EXPECT_FALSE(Image.Init(-1, 4, ERawImageFormat::BGRA8));
    EXPECT_FALSE(Image.Init(100000, 100000, ERawImageFormat::BGRA8)) << "ten billion pixels";
    EXPECT_FALSE(Image.Init(4, 4, ERawImageFormat::MAX));
    // The refused calls must leave an empty image, not one that carries the requested size.
    EXPECT_EQ(Image.SizeX, 0);
    EXPECT_TRUE(Image.RawData.empty());

    FImage Short(8, 8, ERawImageFormat::BGRA8);
    Short.RawData.resize(8 * 8 * 4 - 1);  // as a damaged stored image might arrive
    // Starts out with a size and pixels, so the checks below show that a failed conversion empties
    // its destination.
    FImage Dest(2, 2, ERawImageFormat::G8);
    EXPECT_FALSE(Short.CopyTo(Dest, ERawImageFormat::RGBA32F, EGammaSpace::Linear));
    EXPECT_EQ(Dest.SizeX, 0);
    EXPECT_TRUE(Dest.RawData.empty());
    EXPECT_FALSE(Short.ResizeTo(Dest, 4, 4, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    EXPECT_TRUE(Dest.RawData.empty());

    FImage Empty;
    EXPECT_TRUE(Empty.CopyTo(Dest, ERawImageFormat::G8, EGammaSpace::Linear)) << "an empty image converts to an empty image";
    EXPECT_EQ(Dest.GetNumPixels(), 0);
    // Unlike CopyTo, resizing has to produce 16 pixels here, and an empty source offers none.
    EXPECT_FALSE(Empty.ResizeTo(Dest, 4, 4, ERawImageFormat::BGRA8, EGammaSpace::sRGB)) << "nothing to sample from";
}

struct FHalfCase
{
    float Value;
    uint16 Half;
};

// Checks chosen values against their bit patterns, then sends every finite non-negative half
// through float and back. 70000 lies beyond 65504, the largest finite half, and so becomes
// infinity.
TEST(ImageConversion, HalfFloatsRoundToNearestAndKeepSpecialValues)
{
    const FHalfCase Cases[] = {
        {0.0f, 0x0000},       {-0.0f, 0x8000},           {1.0f, 0x3C00},     {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},   {70000.0f, 0x7C00},        {0.33325195f, 0x3555},
        {1.0f + 1.0f / 2048, 0x3C00},  // a tie rounds to the even neighbour
        {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const FHalfCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Value);
        EXPECT_EQ(HalfFloat::FromFloat(Case.Value), Case.Half);
        // Only values that a half holds exactly, and infinity, go through the round-trip check.
        // 70000 and the tie at 1 + 1/2048 are skipped because rounding changes them.
        if (Case.Value == HalfFloat::ToFloat(Case.Half) || std::isinf(Case.Value))
        {
            EXPECT_EQ(HalfFloat::ToFloat(HalfFloat::FromFloat(Case.Value)), HalfFloat::ToFloat(Case.Half));
        }
    }
    // NaN compares unequal even to itself, so it can't be an entry in the table above.
    EXPECT_TRUE(std::isnan(HalfFloat::ToFloat(HalfFloat::FromFloat(std::numeric_limits<float>::quiet_NaN()))));
    // 0x7C00 is infinity, so the loop covers zero, all subnormals and all normal values below it,
    // 31744 patterns in all.
    for (uint32 Bits = 0; Bits < 0x7C00; ++Bits) ASSERT_EQ(HalfFloat::FromFloat(HalfFloat::ToFloat(uint16(Bits))), Bits);
}
} // namespace
