// Linear colour <-> 8-bit texel conversions of the working textures, and texel change lists.

#include "Tools/TexturePaint/QKTexelColor.h"

#include "Tools/TexturePaint/QKSurfaceCache.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
float Clamp01(float Value) { return std::clamp(Value, 0.0f, 1.0f); }

double EncodeSRGBExact(double C) { return C < 0.0031308 ? 12.92 * C : 1.055 * std::pow(C, 1.0 / 2.4) - 0.055; }

// The sRGB encoder's two tables. Thresholds: the linear values at which the encoded byte steps
// up (byte b + 1 starts where the exact encoding reaches b + 0.5). Starts: the byte at the start of
// each of 4096 equal steps of [0, 1]; no step spans more than one byte boundary (the curve is
// steepest at 0, 12.92 x 255 bytes per unit), so one threshold test finishes. Painting converts a
// million texels per stamp, so the lookup replaces a power per channel; the result is the byte the
// exact formula rounds to. The tables sit together so a texel fetches them once, not per channel.
constexpr int32 EncodeSteps = 4096;

struct FSRGBEncoder
{
    std::array<double, 255> Thresholds{};
    std::array<uint8, EncodeSteps + 1> Starts{};

    FSRGBEncoder()
    {
        for (int32 Byte = 0; Byte < 255; ++Byte)
        {
            double Low = 0.0, High = 1.0;
            for (int32 Step = 0; Step < 64; ++Step)
            {
                const double Mid = 0.5 * (Low + High);
                (EncodeSRGBExact(Mid) * 255.0 >= Byte + 0.5 ? High : Low) = Mid;
            }
            Thresholds[size_t(Byte)] = High;
        }
        for (int32 Step = 0; Step <= EncodeSteps; ++Step)
            Starts[size_t(Step)] =
                uint8(std::upper_bound(Thresholds.begin(), Thresholds.end(), double(Step) / EncodeSteps) - Thresholds.begin());
    }

    uint8 Encode(float Linear) const
    {
        const double C = Clamp01(Linear);
        uint8 Byte = Starts[size_t(C * EncodeSteps)];
        while (Byte < 255 && C >= Thresholds[Byte])
            ++Byte;
        return Byte;
    }
};

const FSRGBEncoder& SRGBEncoder()
{
    static const FSRGBEncoder Encoder;
    return Encoder;
}

uint8 EncodeLinear(float Linear) { return uint8(std::trunc(Clamp01(Linear) * 255.0f + 0.5f)); }

const std::array<float, 256>& SRGBDecodeTable()
{
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> Values{};
        for (int32 Byte = 0; Byte < 256; ++Byte)
        {
            const double C = Byte / 255.0;
            Values[size_t(Byte)] = float(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
        }
        return Values;
    }();
    return Table;
}
} // namespace

ZV::Vector4f FModelingToolsColorChannelFilter::AsMask() const
{
    return {bRed ? 1.0f : 0.0f, bGreen ? 1.0f : 0.0f, bBlue ? 1.0f : 0.0f, bAlpha ? 1.0f : 0.0f};
}

namespace QK
{
FColor LinearToTexelColor(const ZV::Vector4f& Color, bool bSRGB)
{
    FColor Texel;
    if (bSRGB)
    {
        const FSRGBEncoder& Encoder = SRGBEncoder();
        Texel.R = Encoder.Encode(Color.x);
        Texel.G = Encoder.Encode(Color.y);
        Texel.B = Encoder.Encode(Color.z);
    }
    else
    {
        Texel.R = EncodeLinear(Color.x);
        Texel.G = EncodeLinear(Color.y);
        Texel.B = EncodeLinear(Color.z);
    }
    Texel.A = EncodeLinear(Color.w);
    return Texel;
}

FColor LinearToTexelColor(const FLinearColor& Color, bool bSRGB) { return LinearToTexelColor(ToVector(Color), bSRGB); }

ZV::Vector4f TexelToLinearVector(const FColor& Texel, bool bSRGB)
{
    constexpr float Inverse255 = 1.0f / 255.0f;
    if (bSRGB)
    {
        const std::array<float, 256>& Table = SRGBDecodeTable();
        return {Table[Texel.R], Table[Texel.G], Table[Texel.B], Texel.A * Inverse255};
    }
    return {Texel.R / 255.0f, Texel.G / 255.0f, Texel.B / 255.0f, Texel.A * Inverse255};
}

FLinearColor TexelToLinearColor(const FColor& Texel, bool bSRGB) { return ToLinearColor(TexelToLinearVector(Texel, bSRGB)); }

void AddTexelChange(std::vector<FQKTexelColorChange>& List, int32 TexelIndex, const FLinearColor& Before,
                    const FLinearColor& After)
{
    List.push_back({TexelIndex, Before, After});
}

void WriteTexelColorsToPixels(std::span<const FQKTexelColorChange> Changes, const FQKPaintSurface& Surface,
                              std::vector<FColor>& Pixels, int32 Width, bool bSRGB, bool bUseBefore)
{
    if (!Surface.SurfaceCache || !Surface.TexelColors || Changes.empty())
        return;
    const FQKSurfaceCache& Cache = *Surface.SurfaceCache;
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *Surface.TexelColors;
    for (const FQKTexelColorChange& Change : Changes)
    {
        if (Change.TexelIndex < 0 || Change.TexelIndex >= Cache.NumTexels() || size_t(Change.TexelIndex) >= Colors.size())
            continue;
        const FLinearColor& Color = bUseBefore ? Change.Before : Change.After;
        Colors[size_t(Change.TexelIndex)] = ToVector(Color);
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Change.TexelIndex)];
        const int64 Pixel = int64(Texel.X) + int64(Width) * Texel.Y;
        if (Pixel >= 0 && Pixel < int64(Pixels.size()))
            Pixels[size_t(Pixel)] = LinearToTexelColor(Color, bSRGB);
    }
}
} // namespace QK
