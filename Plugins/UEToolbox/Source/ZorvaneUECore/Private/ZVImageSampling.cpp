/*
 * Reads one colour from a 32-bit image at a UV in 0..1, from the pixel the point falls in or by
 * bilinear blending.
 */
#include "ZVImageSampling.h"

#include "ZorvaneCore/ImageSampling.h"

#include <algorithm>

namespace
{
constexpr uint32 OpaqueBlack = 0xFF000000u;

bool IsUnitCoordinate(double Value)
{
    return Value >= 0.0 && Value <= 1.0;  // false for not-a-number as well
}
}

bool SampleImageRGBA8(const uint32* Pixels, int32 Width, int32 Height, const FVector2d& UV, uint32& OutColor, bool bNearest)
{
    // Set before the checks, so each failing return leaves opaque black in OutColor.
    OutColor = OpaqueBlack;
    if (!Pixels || Width <= 0 || Height <= 0 || !IsUnitCoordinate(UV.X) || !IsUnitCoordinate(UV.Y))
    {
        return false;
    }
    // Continuous pixel coordinates with no half-pixel shift: at width 4, u = 0.5 gives 2.0, so the
    // nearest path reads column 2.
    const double PixelX = double(Width) * UV.X;
    const double PixelY = double(Height) * UV.Y;
    if (bNearest)
    {
        // u = 1 or v = 1 lands one past the last column or row.
        const int64 X = std::min<int64>(int64(PixelX), Width - 1);
        const int64 Y = std::min<int64>(int64(PixelY), Height - 1);
        OutColor = Pixels[X + int64(Width) * Y];
        return true;
    }
    uint8 Sample[4];
    if (!ZV::SampleImageBilinearRGBA8(reinterpret_cast<const uint8*>(Pixels), Width, Height, ZV::Vector2d(PixelX, PixelY), Sample))
    {
        return false;
    }
    OutColor = uint32(Sample[0]) | (uint32(Sample[1]) << 8) | (uint32(Sample[2]) << 16) | (uint32(Sample[3]) << 24);
    return true;
}
