#pragma once

// FImageWrapperBase: what the PNG and JPEG wrappers share: the limits on image sizes, the raw
// pixels given to SetRaw and the compressed bytes given to SetCompressed (one or the other).

#include "Image/Image.h"
#include "ImageWrapper/IImageWrapper.h"
#include "Logging/Log.h"

DECLARE_LOG_CATEGORY_EXTERN(LogImageWrapper, Log, All);

namespace ImageLimits
{
/** Largest width or height accepted, encoded or decoded. */
inline constexpr int32 MaxDimension = 65535;
/** Largest pixel count accepted, as for any image in memory. */
inline constexpr int64 MaxPixels = FImage::MaxPixels;

/** True for sizes within the limits. */
inline bool IsAcceptedSize(int64 Width, int64 Height)
{
    return Width > 0 && Height > 0 && Width <= MaxDimension && Height <= MaxDimension && Width * Height <= MaxPixels;
}
} // namespace ImageLimits

/** Bytes per pixel of an 8-bit layout; 0 for Invalid. */
int32 GetBytesPerPixel(ERGBFormat Format);

class FImageWrapperBase : public IImageWrapper
{
public:
    bool SetRaw(const void* RawData, int64 RawSize, int32 Width, int32 Height, ERGBFormat Format, int32 BitDepth,
                int32 BytesPerRow = 0) override;

    int32 GetWidth() const override { return Width; }
    int32 GetHeight() const override { return Height; }
    int32 GetBitDepth() const override { return BitDepth; }
    ERGBFormat GetFormat() const override { return Format; }

protected:
    /** Forgets the image given last. */
    void Clear();
    /** Keeps a copy of compressed bytes whose header gave this size and layout. */
    void KeepCompressed(const void* CompressedData, int64 CompressedSize, int32 InWidth, int32 InHeight, ERGBFormat InFormat);
    /** Checks a GetRaw request against what the wrapper holds; logs why it cannot be served. */
    bool CanDecodeTo(ERGBFormat OutFormat, int32 OutBitDepth, const char* Codec) const;

    std::vector<uint8> Raw;
    std::vector<uint8> Compressed;
    int32 Width = 0;
    int32 Height = 0;
    int32 BitDepth = 0;
    ERGBFormat Format = ERGBFormat::Invalid;
};
