#pragma once

// FImage: an uncompressed image in memory, with its pixel format and gamma space, as textures,
// materials and the image services hand it around. Pixels are stored row after row, slice after
// slice, without padding, starting at the first row.

#include "CoreTypes.h"

#include <vector>

namespace ERawImageFormat
{
/** The pixel formats; a pixel's channels are stored in the order the name gives. */
enum Type : uint8
{
    /** One 8-bit grey channel. */
    G8,
    /** 8-bit blue, green, red, alpha. */
    BGRA8,
    /** 8-bit blue, green, red sharing the exponent in the fourth byte (high dynamic range). */
    BGRE8,
    /** 16-bit unsigned red, green, blue, alpha. */
    RGBA16,
    /** 16-bit floating-point red, green, blue, alpha. */
    RGBA16F,
    /** 32-bit floating-point red, green, blue, alpha. */
    RGBA32F,
    /** One 16-bit unsigned grey channel. */
    G16,
    /** One 16-bit floating-point channel, read as grey. */
    R16F,
    /** One 32-bit floating-point channel, read as grey. */
    R32F,
    MAX,
};

/** Bytes of one pixel; 0 for an unknown format. */
int64 GetBytesPerPixel(Type Format);
/** True for the formats that the gamma space applies to (G8 and BGRA8); the others are linear. */
bool GetFormatNeedsGammaSpace(Type Format);
} // namespace ERawImageFormat

/** How the 8-bit formats encode their values. */
enum class EGammaSpace : uint8
{
    Linear,
    sRGB,
};

class FImage
{
public:
    int32 SizeX = 0;
    int32 SizeY = 0;
    int32 NumSlices = 1;
    ERawImageFormat::Type Format = ERawImageFormat::BGRA8;
    EGammaSpace GammaSpace = EGammaSpace::sRGB;
    std::vector<uint8> RawData;

    /** An empty (0 x 0) BGRA8 sRGB image. */
    FImage() = default;
    /** Init of one slice; see Init. */
    FImage(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace = EGammaSpace::sRGB);
    FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
           EGammaSpace InGammaSpace = EGammaSpace::sRGB);

    /** Sizes the image and zero-fills its pixels. A negative size, an unknown format or more
        than MaxPixels pixels makes it empty (0 x 0, no bytes) and gives false. */
    bool Init(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace = EGammaSpace::sRGB);
    bool Init(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
              EGammaSpace InGammaSpace = EGammaSpace::sRGB);
    /** Empties the image (0 x 0) and frees its bytes; format and gamma space stay. */
    void Reset();

    /** Writes this image into Dest converted to DestFormat and DestGammaSpace (Dest may not be
        this image). False, with Dest empty, when this image's bytes do not hold its size. */
    bool CopyTo(FImage& Dest, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const;
    /** Like CopyTo, resampled to DestSizeX x DestSizeY in linear light (area averaging when
        shrinking, bilinear when enlarging; stretched, no aspect kept; every slice alike).
        False, with Dest empty, for a bad size, bad bytes or an empty source. */
    bool ResizeTo(FImage& Dest, int32 DestSizeX, int32 DestSizeY, ERawImageFormat::Type DestFormat,
                  EGammaSpace DestGammaSpace) const;

    int64 GetBytesPerPixel() const { return ERawImageFormat::GetBytesPerPixel(Format); }
    /** SizeX x SizeY x NumSlices, 0 when any of them is not positive. */
    int64 GetNumPixels() const;
    /** The byte count that the size and format call for. */
    int64 GetImageSizeBytes() const { return GetNumPixels() * GetBytesPerPixel(); }
    /** True when the size, format and RawData agree (RawData holding at least the pixels). */
    bool IsDataValid() const;
    bool IsGammaCorrected() const { return GammaSpace == EGammaSpace::sRGB; }
    EGammaSpace GetGammaSpace() const { return GammaSpace; }

    /** The largest pixel count an image may have (1 GiB of 8-bit BGRA). */
    static constexpr int64 MaxPixels = int64(1) << 28;
};
