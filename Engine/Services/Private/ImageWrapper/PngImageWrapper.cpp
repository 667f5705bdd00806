/*
 * Reads and writes PNG through libpng's png_image functions. SetCompressed parses the fixed header
 * fields itself and refuses excessive sizes before libpng sees the data, then has libpng read the
 * header and keeps a copy of the bytes. GetRaw starts a new read over that copy and lets libpng
 * convert to the requested layout. GetCompressed encodes the pixels given to SetRaw. FPngImage
 * holds libpng's state in each case and releases it on every return.
 */
#include "ImageWrapper/PngImageWrapper.h"

#include <png.h>

#include <cstring>

namespace
{
constexpr uint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then the IHDR chunk: length, type, width, height, bit depth, colour type, ...
constexpr int64 HeaderBytes = 8 + 8 + 13;
constexpr int64 DeflateMaxRatio = 1032;
constexpr int64 ClaimSlackBytes = int64(1) << 20;

// The bytes 00 00 02 80 give 640. Each is widened to uint32 first, since a byte promoted to int
// could be shifted into the sign bit.
uint32 ReadBigEndian32(const uint8* Bytes)
{
    return (uint32(Bytes[0]) << 24) | (uint32(Bytes[1]) << 16) | (uint32(Bytes[2]) << 8) | uint32(Bytes[3]);
}

struct FPngHeader
{
    int64 Width = 0;
    int64 Height = 0;
    int32 BitDepth = 0;
    int32 ColorType = 0;
};

// Zero marks an unknown colour type, which ReadHeader takes as a damaged header.
int32 SamplesPerPixel(int32 ColorType)
{
    switch (ColorType)
    {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

bool ReadHeader(const uint8* Bytes, int64 Size, FPngHeader& Out)
{
    // The size test comes first because the fixed offsets below reach into the first 29 bytes. The
    // chunk type is at 12, after the 8-byte signature and the 4-byte length.
    if (Size < HeaderBytes || std::memcmp(Bytes + 12, "IHDR", 4) != 0) return false;
    Out.Width = ReadBigEndian32(Bytes + 16);
    Out.Height = ReadBigEndian32(Bytes + 20);
    Out.BitDepth = Bytes[24];
    Out.ColorType = Bytes[25];
    return SamplesPerPixel(Out.ColorType) > 0 && Out.BitDepth > 0 && Out.BitDepth <= 16;
}

// The filtered rows the file must inflate to, against what its size can hold at best.
bool IsPlausibleClaim(const FPngHeader& Header, int64 CompressedSize)
{
    // Bits are rounded up to whole bytes, and one filter byte is added per row: 10 pixels of 1 bit
    // take (10 + 7) / 8 + 1 = 3 bytes. A 1000-byte file may then claim up to 1032000 + 1048576 =
    // 2080576 bytes, the slack leaving room for small files.
    const int64 RowBytes = (Header.Width * SamplesPerPixel(Header.ColorType) * Header.BitDepth + 7) / 8 + 1;
    return RowBytes * Header.Height <= CompressedSize * DeflateMaxRatio + ClaimSlackBytes;
}

uint32 SimplifiedFormat(ERGBFormat Format)
{
    switch (Format)
    {
    case ERGBFormat::RGBA: return PNG_FORMAT_RGBA;
    case ERGBFormat::BGRA: return PNG_FORMAT_BGRA;
    case ERGBFormat::Gray: return PNG_FORMAT_GRAY;
    case ERGBFormat::Invalid: break;
    }
    // Not reached from the callers here: CanDecodeTo refuses Invalid, and SetRaw stores no pixels
    // for it.
    return PNG_FORMAT_RGBA;
}

// Frees libpng's state however the read or write ends.
struct FPngImage
{
    png_image Image;
    FPngImage()
    {
        // libpng requires the version to be set and the opaque pointer to be null before a read
        // begins. With a null pointer, png_image_free has nothing to do.
        std::memset(&Image, 0, sizeof(Image));
        Image.version = PNG_IMAGE_VERSION;
    }
    ~FPngImage() { png_image_free(&Image); }
};
} // namespace

bool FPngImageWrapper::HasSignature(const void* Data, int64 Size)
{
    return Data && Size >= 8 && std::memcmp(Data, Signature, 8) == 0;
}

bool FPngImageWrapper::SetCompressed(const void* CompressedData, int64 CompressedSize)
{
    Clear();
    FPngHeader Header;
    const auto* Bytes = static_cast<const uint8*>(CompressedData);
    if (!HasSignature(CompressedData, CompressedSize) || !ReadHeader(Bytes, CompressedSize, Header))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: not a PNG file or its header is damaged");
        return false;
    }
    // The order matters: with both sides limited first, the products in IsPlausibleClaim stay
    // within 64 bits.
    if (!ImageLimits::IsAcceptedSize(Header.Width, Header.Height) || !IsPlausibleClaim(Header, CompressedSize))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: refused a claimed size of %lldx%lld pixels in %lld bytes", (long long)Header.Width,
               (long long)Header.Height, (long long)CompressedSize);
        return false;
    }
    // Only the header is read here, which catches faults that ReadHeader does not look for, such
    // as a bit depth that does not suit the colour type.
    FPngImage Png;
    if (!png_image_begin_read_from_memory(&Png.Image, Bytes, size_t(CompressedSize)))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: %s", Png.Image.message);
        return false;
    }
    // Grey with transparency counts as RGBA, because the Gray layout has no room for alpha.
    const bool bGrey = (Png.Image.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA)) == 0;
    KeepCompressed(CompressedData, CompressedSize, int32(Header.Width), int32(Header.Height), bGrey ? ERGBFormat::Gray : ERGBFormat::RGBA);
    return true;
}

bool FPngImageWrapper::GetRaw(ERGBFormat OutFormat, int32 OutBitDepth, std::vector<uint8>& OutRawData)
{
    OutRawData.clear();
    if (!CanDecodeTo(OutFormat, OutBitDepth, "PNG")) return false;
    FPngImage Png;
    if (!png_image_begin_read_from_memory(&Png.Image, Compressed.data(), Compressed.size()))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: %s", Png.Image.message);
        return false;
    }
    // libpng writes as many pixels as its own header says, while the buffer below is sized from
    // Width and Height, so the two must agree.
    if (int64(Png.Image.width) != Width || int64(Png.Image.height) != Height)
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: the header changed between reads");
        return false;
    }
    // Must be set between the begin and finish calls: the first fills in the file's format, the
    // second converts to whatever stands here.
    Png.Image.format = SimplifiedFormat(OutFormat);
    // 16-bit files rarely say how they are encoded; libpng would take them as linear light and
    // brighten them. They hold the values as shown, like 8-bit files.
    Png.Image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<uint8> Pixels(static_cast<size_t>(int64(Width) * Height * GetBytesPerPixel(OutFormat)));
    // A row stride of 0 means tightly packed rows, which is how the buffer was sized.
    if (!png_image_finish_read(&Png.Image, nullptr, Pixels.data(), 0, nullptr))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: %s", Png.Image.message);
        return false;
    }
    OutRawData = std::move(Pixels);
    return true;
}

std::vector<uint8> FPngImageWrapper::GetCompressed(int32 /*Quality*/)
{
    if (Raw.empty()) return {};
    FPngImage Png;
    Png.Image.width = uint32(Width);
    Png.Image.height = uint32(Height);
    Png.Image.format = SimplifiedFormat(Format);
    png_alloc_size_t Size = 0;
    // The first call measures, the second writes.
    if (!png_image_write_to_memory(&Png.Image, nullptr, &Size, 0, Raw.data(), 0, nullptr))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: %s", Png.Image.message);
        return {};
    }
    std::vector<uint8> Encoded(static_cast<size_t>(Size));
    // Size goes in as the room available and comes back as the bytes written, hence the resize
    // afterwards.
    if (!png_image_write_to_memory(&Png.Image, Encoded.data(), &Size, 0, Raw.data(), 0, nullptr))
    {
        UE_LOG(LogImageWrapper, Warning, "PNG: %s", Png.Image.message);
        return {};
    }
    Encoded.resize(size_t(Size));
    return Encoded;
}
