/*
 * Translates runs of pixels between raw byte layouts and linear float colours. DecodePixels and
 * EncodePixels choose the format once and then loop, and the caller must supply room for Count
 * pixels on both sides. The gamma space affects only the colour bytes of G8 and BGRA8; other
 * formats ignore it. Byte decoding reads a table and sRGB encoding searches a list of midpoints,
 * both built on first use and constant afterwards, so parallel callers can share them.
 */
#include "Image/PixelFormatCodec.h"

#include "Image/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PixelFormatCodec
{
namespace
{
// The linear values halfway between neighbouring sRGB bytes: the byte of a value is the number of
// midpoints at or below it, which rounds exactly without a pow per pixel.
const std::array<float, 255>& SRGBMidpoints()
{
    // Entry k is the border between bytes k and k + 1, so 255 entries separate 256 bytes. Entry 0
    // is 0.5 / 255 / 12.92, about 0.00015.
    static const std::array<float, 255> Midpoints = [] {
        std::array<float, 255> Values{};
        for (int Index = 0; Index < 255; ++Index)
        {
            const double Encoded = (Index + 0.5) / 255.0;
            Values[Index] = float(Encoded <= 0.04045 ? Encoded / 12.92 : std::pow((Encoded + 0.055) / 1.055, 2.4));
        }
        return Values;
    }();
    return Midpoints;
}

template <typename T>
T Load(const uint8* Source)
{
    T Value;
    // Copying bytes avoids the alignment and aliasing rules that a pointer cast would break.
    std::memcpy(&Value, Source, sizeof(T));
    return Value;
}

template <typename T>
void Store(uint8* Dest, T Value)
{
    std::memcpy(Dest, &Value, sizeof(T));
}

float Unit16(uint16 Value) { return Value / 65535.0f; }

uint16 EncodeUnit16(float Value)
{
    // Written as a negation so that NaN also gives 0; converting NaN to an integer is undefined.
    if (!(Value > 0.0f)) return 0;
    return Value >= 1.0f ? 65535 : uint16(Value * 65535.0f + 0.5f);
}

float Luminance(const FLinearColor& Color) { return Color.R * 0.2126f + Color.G * 0.7152f + Color.B * 0.0722f; }

FLinearColor Grey(float Value) { return FLinearColor(Value, Value, Value, 1.0f); }

// Shared-exponent colour: each byte is the mantissa of a channel scaled by 2^(E - 136).
FLinearColor DecodeBGRE(const uint8* Pixel)
{
    if (Pixel[3] == 0) return FLinearColor(0, 0, 0, 1);
    // The 128 is the exponent bias and the 8 makes each byte a fraction of 256. With E = 129 the
    // scale is 2^-7, so a byte of 128 decodes to 1.0.
    const float Scale = std::ldexp(1.0f, int(Pixel[3]) - (128 + 8));
    return FLinearColor(Pixel[2] * Scale, Pixel[1] * Scale, Pixel[0] * Scale, 1.0f);
}

void EncodeBGRE(const FLinearColor& Color, uint8* Pixel)
{
    const float R = std::max(Color.R, 0.0f), G = std::max(Color.G, 0.0f), B = std::max(Color.B, 0.0f);
    const float Largest = std::max({R, G, B});
    // Exponent byte 0 must stay reserved for black. The limit 1e-32 gives exponent -106, hence
    // byte 22, well clear of it.
    if (!(Largest >= 1e-32f) || !std::isfinite(Largest))
    {
        std::memset(Pixel, 0, 4);
        return;
    }
    int Exponent = 0;
    const float Mantissa = std::frexp(Largest, &Exponent);
    // A power of two that puts the largest channel in [128, 256). For 1.0, frexp gives 0.5 and
    // exponent 1, so the scale is 128 and the pixel stores 128 with E = 129. The casts below
    // truncate.
    const float Scale = Mantissa * 256.0f / Largest;
    Pixel[0] = uint8(std::min(B * Scale, 255.0f));
    Pixel[1] = uint8(std::min(G * Scale, 255.0f));
    Pixel[2] = uint8(std::min(R * Scale, 255.0f));
    Pixel[3] = uint8(std::clamp(Exponent + 128, 0, 255));
}
} // namespace

const std::array<float, 256>& SRGBDecodeTable()
{
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> Values{};
        for (int Index = 0; Index < 256; ++Index) Values[Index] = FLinearColor::SRGBToLinear(Index / 255.0f);
        return Values;
    }();
    return Table;
}

uint8 EncodeSRGBByte(float Linear)
{
    // NaN compares false with every midpoint, so without this test the search would end at 255.
    if (!(Linear > 0.0f)) return 0;
    const auto& Midpoints = SRGBMidpoints();
    // No upper clamp is needed: from 1.0 up all 255 midpoints lie below, which gives 255.
    return uint8(std::upper_bound(Midpoints.begin(), Midpoints.end(), Linear) - Midpoints.begin());
}

uint8 EncodeUnitByte(float Value)
{
    if (!(Value > 0.0f)) return 0;
    // Large values are caught before the cast, which is undefined outside the byte range. Adding
    // 0.5 rounds: 0.5 becomes 128.
    return Value >= 1.0f ? 255 : uint8(Value * 255.0f + 0.5f);
}

void DecodePixels(const uint8* Source, ERawImageFormat::Type Format, EGammaSpace GammaSpace, int64 Count, FLinearColor* Out)
{
    const bool bSRGB = GammaSpace == EGammaSpace::sRGB;
    const auto& Table = SRGBDecodeTable();
    const auto Byte = [&](uint8 Value) { return bSRGB ? Table[Value] : Value / 255.0f; };
    switch (Format)
    {
    case ERawImageFormat::G8:
        for (int64 I = 0; I < Count; ++I) Out[I] = Grey(Byte(Source[I]));
        break;
    case ERawImageFormat::BGRA8:
        // Bytes are stored blue first, and alpha is linear whatever the gamma space.
        for (int64 I = 0; I < Count; ++I, Source += 4) Out[I] = FLinearColor(Byte(Source[2]), Byte(Source[1]), Byte(Source[0]), Source[3] / 255.0f);
        break;
    case ERawImageFormat::BGRE8:
        for (int64 I = 0; I < Count; ++I, Source += 4) Out[I] = DecodeBGRE(Source);
        break;
    case ERawImageFormat::RGBA16:
        for (int64 I = 0; I < Count; ++I, Source += 8)
            Out[I] = FLinearColor(Unit16(Load<uint16>(Source)), Unit16(Load<uint16>(Source + 2)), Unit16(Load<uint16>(Source + 4)), Unit16(Load<uint16>(Source + 6)));
        break;
    case ERawImageFormat::RGBA16F:
        for (int64 I = 0; I < Count; ++I, Source += 8)
            Out[I] = FLinearColor(HalfFloat::ToFloat(Load<uint16>(Source)), HalfFloat::ToFloat(Load<uint16>(Source + 2)),
                                  HalfFloat::ToFloat(Load<uint16>(Source + 4)), HalfFloat::ToFloat(Load<uint16>(Source + 6)));
        break;
    case ERawImageFormat::RGBA32F:
        std::memcpy(Out, Source, size_t(Count) * sizeof(FLinearColor));
        break;
    case ERawImageFormat::G16:
        for (int64 I = 0; I < Count; ++I, Source += 2) Out[I] = Grey(Unit16(Load<uint16>(Source)));
        break;
    case ERawImageFormat::R16F:
        for (int64 I = 0; I < Count; ++I, Source += 2) Out[I] = Grey(HalfFloat::ToFloat(Load<uint16>(Source)));
        break;
    case ERawImageFormat::R32F:
        for (int64 I = 0; I < Count; ++I, Source += 4) Out[I] = Grey(Load<float>(Source));
        break;
    case ERawImageFormat::MAX: break;
    }
}

void EncodePixels(const FLinearColor* Colors, int64 Count, ERawImageFormat::Type Format, EGammaSpace GammaSpace, uint8* Dest)
{
    const bool bSRGB = GammaSpace == EGammaSpace::sRGB;
    const auto Byte = [bSRGB](float Value) { return bSRGB ? EncodeSRGBByte(Value) : EncodeUnitByte(Value); };
    switch (Format)
    {
    case ERawImageFormat::G8:
        // Luminance is weighed in linear light and encoded afterwards: pure green gives 0.7152,
        // which is byte 220 in sRGB and 182 in linear.
        for (int64 I = 0; I < Count; ++I) Dest[I] = Byte(Luminance(Colors[I]));
        break;
    case ERawImageFormat::BGRA8:
        for (int64 I = 0; I < Count; ++I, Dest += 4)
        {
            Dest[0] = Byte(Colors[I].B);
            Dest[1] = Byte(Colors[I].G);
            Dest[2] = Byte(Colors[I].R);
            Dest[3] = EncodeUnitByte(Colors[I].A);
        }
        break;
    case ERawImageFormat::BGRE8:
        // Alpha has no place in this format and is lost; decoding returns 1.
        for (int64 I = 0; I < Count; ++I, Dest += 4) EncodeBGRE(Colors[I], Dest);
        break;
    case ERawImageFormat::RGBA16:
        for (int64 I = 0; I < Count; ++I, Dest += 8)
        {
            Store(Dest, EncodeUnit16(Colors[I].R));
            Store(Dest + 2, EncodeUnit16(Colors[I].G));
            Store(Dest + 4, EncodeUnit16(Colors[I].B));
            Store(Dest + 6, EncodeUnit16(Colors[I].A));
        }
        break;
    case ERawImageFormat::RGBA16F:
        for (int64 I = 0; I < Count; ++I, Dest += 8)
        {
            // Half floats are not clamped to [0, 1]; from 65520 up they become infinity.
            Store(Dest, HalfFloat::FromFloat(Colors[I].R));
            Store(Dest + 2, HalfFloat::FromFloat(Colors[I].G));
            Store(Dest + 4, HalfFloat::FromFloat(Colors[I].B));
            Store(Dest + 6, HalfFloat::FromFloat(Colors[I].A));
        }
        break;
    case ERawImageFormat::RGBA32F:
        std::memcpy(Dest, Colors, size_t(Count) * sizeof(FLinearColor));
        break;
    case ERawImageFormat::G16:
        for (int64 I = 0; I < Count; ++I, Dest += 2) Store(Dest, EncodeUnit16(Luminance(Colors[I])));
        break;
    case ERawImageFormat::R16F:
        for (int64 I = 0; I < Count; ++I, Dest += 2) Store(Dest, HalfFloat::FromFloat(Luminance(Colors[I])));
        break;
    case ERawImageFormat::R32F:
        for (int64 I = 0; I < Count; ++I, Dest += 4) Store(Dest, Luminance(Colors[I]));
        break;
    case ERawImageFormat::MAX: break;
    }
}
} // namespace PixelFormatCodec
