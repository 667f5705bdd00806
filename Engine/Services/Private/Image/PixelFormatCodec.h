#pragma once

// Reading and writing pixels of every raw image format as linear colours, the common ground of
// format conversion and resampling.

#include "Image/Image.h"
#include "Math/Color.h"

#include <array>

namespace PixelFormatCodec
{
/** Decodes Count pixels of Format starting at Source into linear colours. Single-channel formats
    give grey (R = G = B) with alpha 1. */
void DecodePixels(const uint8* Source, ERawImageFormat::Type Format, EGammaSpace GammaSpace, int64 Count, FLinearColor* Out);
/** Encodes Count linear colours into Format at Dest. Single-channel formats take the Rec. 709
    luminance; integer formats clamp to [0, 1] and round to nearest. */
void EncodePixels(const FLinearColor* Colors, int64 Count, ERawImageFormat::Type Format, EGammaSpace GammaSpace, uint8* Dest);

/** Byte -> linear value through the IEC 61966-2-1 sRGB decoding. */
const std::array<float, 256>& SRGBDecodeTable();
/** Linear value -> the nearest sRGB-encoded byte (exactly rounded; NaN gives 0). */
uint8 EncodeSRGBByte(float Linear);
/** Value in [0, 1] -> the nearest byte (NaN gives 0). */
uint8 EncodeUnitByte(float Value);
} // namespace PixelFormatCodec
