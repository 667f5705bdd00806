// The projection edit tool's samplers: a placed rectangle reads only its own pixels, with edges
// clamped, blends in linear light and decodes alpha linearly; the texture sampler returns texel
// colours exactly at texel centres and sRGB-encodes linear blends.

#include "Tools/ProjectionEdit/QKProjectionSampling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/** A W x H BGRA image filled with Fill, with pixel (x, y) set per Pixels. */
std::vector<uint8> MakeImage(int32 W, int32 H, FColor Fill, std::initializer_list<std::pair<FIntPoint, FColor>> Pixels)
{
    std::vector<uint8> Bytes(size_t(W) * H * 4);
    for (size_t I = 0; I < size_t(W) * H; ++I)
        std::memcpy(&Bytes[I * 4], &Fill, 4);
    for (const auto& [At, Color] : Pixels)
        std::memcpy(&Bytes[(size_t(At.Y) * W + At.X) * 4], &Color, 4);
    return Bytes;
}
} // namespace

TEST(ProjectionEditSampling, ARectangleReadsOnlyItsOwnPixels)
{
    // A 2 x 1 rectangle at (1, 1) of a 4 x 3 image: black and white, surrounded by red that no read may reach.
    const std::vector<uint8> Image =
        MakeImage(4, 3, FColor(255, 0, 0, 255), {{{1, 1}, FColor(0, 0, 0, 255)}, {{2, 1}, FColor(255, 255, 255, 128)}});
    const struct
    {
        float U, V;
        FLinearColor Expected;
    } Cases[] = {
        {0.0f, 0.0f, FLinearColor(0, 0, 0, 1)},
        {0.0f, 1.0f, FLinearColor(0, 0, 0, 1)},
        {0.25f, 0.5f, FLinearColor(0, 0, 0, 1)},
        {1.0f, 0.5f, FLinearColor(1, 1, 1, 128 / 255.0f)},
        {0.5f, 0.5f, FLinearColor(0.5f, 0.5f, 0.5f, (1 + 128 / 255.0f) / 2)},
        {-3.0f, 7.0f, FLinearColor(0, 0, 0, 1)},
    };
    for (const auto& Case : Cases)
    {
        const FLinearColor C = QK::SampleImageRectBilinear(Image.data(), 4, 1, 1, 2, 1, Case.U, Case.V);
        EXPECT_NEAR(C.R, Case.Expected.R, 1e-5) << Case.U << ", " << Case.V;
        EXPECT_NEAR(C.G, Case.Expected.G, 1e-5) << Case.U << ", " << Case.V;
        EXPECT_NEAR(C.B, Case.Expected.B, 1e-5) << Case.U << ", " << Case.V;
        EXPECT_NEAR(C.A, Case.Expected.A, 1e-5) << Case.U << ", " << Case.V;
    }
    EXPECT_EQ(QK::SampleImageRectBilinear(Image.data(), 4, 0, 0, 0, 1, 0.5f, 0.5f), FLinearColor(0, 0, 0, 0));
}

TEST(ProjectionEditSampling, TheTextureSamplerBlendsInLinearLightAndEncodesToSRGB)
{
    const std::vector<uint8> Texture =
        MakeImage(2, 1, FColor(0, 0, 0, 255), {{{1, 0}, FColor(255, 255, 255, 0)}});
    EXPECT_EQ(QK::SampleTextureBilinearSRGB(Texture.data(), 2, 1, 0.25f, 0.5f), FColor(0, 0, 0, 255)) << "a texel centre";
    EXPECT_EQ(QK::SampleTextureBilinearSRGB(Texture.data(), 2, 1, 0.75f, 0.5f), FColor(255, 255, 255, 0));
    const FColor Mid = QK::SampleTextureBilinearSRGB(Texture.data(), 2, 1, 0.5f, 0.5f);
    EXPECT_EQ(Mid.R, 188) << "half of white in linear light";
    EXPECT_EQ(Mid.A, 128) << "alpha blends linearly and rounds";
    EXPECT_EQ(QK::SampleTextureBilinearSRGB(Texture.data(), 0, 1, 0.5f, 0.5f), FColor(0, 0, 0, 0));
}
