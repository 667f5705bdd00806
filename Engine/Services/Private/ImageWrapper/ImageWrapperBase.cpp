/*
 * Holds the state and the checks that the codec wrappers share. Raw pixels come in through SetRaw,
 * which copies them row by row into a tightly packed buffer. A codec first calls Clear, then hands
 * over compressed bytes through KeepCompressed once it has checked their header. Since both ways
 * in start by clearing, a refused input leaves the wrapper empty, and CanDecodeTo then turns
 * decoding requests away.
 */
#include "ImageWrapper/ImageWrapperBase.h"

#include <cstring>

DEFINE_LOG_CATEGORY(LogImageWrapper);

int32 GetBytesPerPixel(ERGBFormat Format)
{
    switch (Format)
    {
    case ERGBFormat::RGBA:
    case ERGBFormat::BGRA: return 4;
    case ERGBFormat::Gray: return 1;
    case ERGBFormat::Invalid: break;
    }
    return 0;
}

bool FImageWrapperBase::SetRaw(const void* RawData, int64 RawSize, int32 InWidth, int32 InHeight, ERGBFormat InFormat,
                               int32 InBitDepth, int32 BytesPerRow)
{
    Clear();
    const int64 PixelBytes = GetBytesPerPixel(InFormat);
    if (!RawData || PixelBytes == 0 || InBitDepth != 8 || !ImageLimits::IsAcceptedSize(InWidth, InHeight))
    {
        UE_LOG(LogImageWrapper, Warning, "Refused raw pixels: %dx%d, layout %d, %d bits", InWidth, InHeight, int(InFormat), InBitDepth);
        return false;
    }
    const int64 PackedRowBytes = InWidth * PixelBytes;
    const int64 Stride = BytesPerRow == 0 ? PackedRowBytes : BytesPerRow;
    // The last row needs no padding after it. Three RGBA pixels by two rows with a 16-byte stride
    // pack to 12 bytes a row, so 16 * 1 + 12 = 28 bytes are enough. A negative BytesPerRow fails
    // the first test.
    if (Stride < PackedRowBytes || RawSize < Stride * (InHeight - 1) + PackedRowBytes)
    {
        UE_LOG(LogImageWrapper, Warning, "Refused raw pixels: %lld bytes cannot hold %d rows of %lld bytes, %lld apart",
               (long long)RawSize, InHeight, (long long)PackedRowBytes, (long long)Stride);
        return false;
    }
    Raw.resize(size_t(PackedRowBytes * InHeight));
    const auto* Source = static_cast<const uint8*>(RawData);
    for (int64 Row = 0; Row < InHeight; ++Row) std::memcpy(Raw.data() + Row * PackedRowBytes, Source + Row * Stride, size_t(PackedRowBytes));
    Width = InWidth;
    Height = InHeight;
    BitDepth = InBitDepth;
    Format = InFormat;
    return true;
}

void FImageWrapperBase::Clear()
{
    // Assigning a new vector gives the old storage back, whereas clear() would keep its capacity.
    Raw = std::vector<uint8>();
    Compressed = std::vector<uint8>();
    Width = Height = BitDepth = 0;
    Format = ERGBFormat::Invalid;
}

void FImageWrapperBase::KeepCompressed(const void* CompressedData, int64 CompressedSize, int32 InWidth, int32 InHeight,
                                       ERGBFormat InFormat)
{
    const auto* Bytes = static_cast<const uint8*>(CompressedData);
    Compressed.assign(Bytes, Bytes + CompressedSize);
    Width = InWidth;
    Height = InHeight;
    BitDepth = 8;
    Format = InFormat;
}

// A wrapper filled by SetRaw has no compressed bytes, so it is refused here too.
bool FImageWrapperBase::CanDecodeTo(ERGBFormat OutFormat, int32 OutBitDepth, const char* Codec) const
{
    if (Compressed.empty())
    {
        UE_LOG(LogImageWrapper, Warning, "%s: no compressed image to decode", Codec);
        return false;
    }
    if (GetBytesPerPixel(OutFormat) == 0 || OutBitDepth != 8)
    {
        UE_LOG(LogImageWrapper, Warning, "%s: cannot decode to layout %d with %d bits", Codec, int(OutFormat), OutBitDepth);
        return false;
    }
    return true;
}
