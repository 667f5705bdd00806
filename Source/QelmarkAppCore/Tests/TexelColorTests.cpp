// Linear colours and the 8-bit texels of working textures: the sRGB encoding rounds as the exact
// transfer function does, decoding inverts it, and linear textures scale and clamp.

#include "Tools/TexturePaint/QKTexelColor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TexelColorTest, EncodingMatchesTheTransferFunctionAndClamps)
{
    const struct
    {
        FLinearColor Linear;
        bool bSRGB;
        FColor Expected;
    } Cases[] = {
        {{0, 0, 0, 0}, true, FColor(0, 0, 0, 0)},          {{1, 1, 1, 1}, true, FColor(255, 255, 255, 255)},
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, FColor(188, 188, 188, 128)}, {{0.5f, -1, 2, 1}, false, FColor(128, 0, 255, 255)},
        {{-3, 7, 0.0031308f, 2}, true, FColor(0, 255, 10, 255)},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(QK::LinearToTexelColor(Case.Linear, Case.bSRGB), Case.Expected) << Case.Linear.R;

    // Across the whole range the encoding is the exact formula rounded, and decoding gives the byte back.
    for (int32 Step = 0; Step <= 100000; ++Step)
    {
        const float C = Step / 100000.0f;
        const double Exact = C < 0.0031308 ? 12.92 * C : 1.055 * std::pow(double(C), 1.0 / 2.4) - 0.055;
        const FColor Texel = QK::LinearToTexelColor(FLinearColor(C, C, C, C), true);
        ASSERT_NEAR(Texel.R, std::lround(Exact * 255.0), 0) << C;
    }
    for (int32 Byte = 0; Byte < 256; ++Byte)
    {
        const FColor Texel{uint8(Byte), uint8(Byte), uint8(Byte), uint8(Byte)};
        EXPECT_EQ(QK::LinearToTexelColor(QK::TexelToLinearColor(Texel, true), true), Texel) << Byte;
        EXPECT_EQ(QK::LinearToTexelColor(QK::TexelToLinearColor(Texel, false), false), Texel) << Byte;
    }
}
