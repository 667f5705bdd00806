/*
 * Holds the pixel buffer of an image and converts it between raw formats and gamma spaces. Init
 * checks the requested shape and allocates the buffer, and CopyTo builds its result in a separate
 * image that replaces the destination only at the end. The conversion takes the cheapest path that
 * fits: a plain memory copy, a byte table for 8-bit formats, or decoding to linear colour and
 * encoding again. The last two split the pixels into disjoint ranges that run as parallel tasks,
 * so no locking is needed.
 */
#include "Image/Image.h"

#include "Async/ParallelFor.h"
#include "Image/PixelFormatCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

static_assert(sizeof(FLinearColor) == 16, "RGBA32F pixels are read as FLinearColor");

namespace ERawImageFormat
{
int64 GetBytesPerPixel(Type Format)
{
    switch (Format)
    {
    case G8: return 1;
    case BGRA8: return 4;
    case BGRE8: return 4;
    case RGBA16: return 8;
    case RGBA16F: return 8;
    case RGBA32F: return 16;
    case G16: return 2;
    case R16F: return 2;
    case R32F: return 4;
    case MAX: break;
    }
    return 0;
}

// Tells CopyTo when differing gamma spaces matter. The codec applies gamma to these two formats
// alone, so a colour has the same RGBA16F bytes whether the image is tagged sRGB or linear.
bool GetFormatNeedsGammaSpace(Type Format)
{
    return Format == G8 || Format == BGRA8;
}
} // namespace ERawImageFormat

namespace
{
constexpr int64 PixelsPerTask = 1 << 16;
// Sets the size of a stack array in CopyThroughLinear: 1024 colours of 16 bytes take 16 KiB per
// task.
constexpr int64 PixelsPerBatch = 1024;

bool IsKnownFormat(ERawImageFormat::Type Format)
{
    return Format < ERawImageFormat::MAX;
}

// Byte -> byte mapping of one 8-bit colour channel from one gamma space into another.
std::array<uint8, 256> MakeGammaTable(EGammaSpace From, EGammaSpace To)
{
    std::array<uint8, 256> Table{};
    const auto& Decode = PixelFormatCodec::SRGBDecodeTable();
    for (int Value = 0; Value < 256; ++Value)
    {
        // Any space but sRGB is treated as linear. Linear byte 55 is 0.2157, which encodes to sRGB
        // byte 128.
        const float Linear = From == EGammaSpace::sRGB ? Decode[Value] : Value / 255.0f;
        Table[Value] = To == EGammaSpace::sRGB ? PixelFormatCodec::EncodeSRGBByte(Linear) : PixelFormatCodec::EncodeUnitByte(Linear);
    }
    return Table;
}

// Runs Body(Begin, End) over blocks of the pixel range on the worker threads.
template <typename BodyType>
void ForEachPixelBlock(int64 NumPixels, const BodyType& Body)
{
    // Rounds up so that a partial block gets a task: 1,000,000 pixels give 16 tasks, the last with
    // 16,960 pixels.
    const int32 NumTasks = int32((NumPixels + PixelsPerTask - 1) / PixelsPerTask);
    ParallelFor(NumTasks, [&](int32 Task) {
        const int64 Begin = Task * PixelsPerTask;
        Body(Begin, std::min(NumPixels, Begin + PixelsPerTask));
    });
}

// G8 and BGRA8 into G8 or BGRA8 without leaving bytes, where no colour has to be mixed.
bool TryCopyEightBit(const FImage& Source, FImage& Dest, int64 NumPixels)
{
    using namespace ERawImageFormat;
    const bool bFromGrey = Source.Format == G8, bToGrey = Dest.Format == G8;
    // Colour to grey is refused because luminance has to be computed on linear values, not on
    // encoded bytes.
    if ((!bFromGrey && Source.Format != BGRA8) || (!bToGrey && Dest.Format != BGRA8) || (bToGrey && !bFromGrey)) return false;
    const std::array<uint8, 256> Table = MakeGammaTable(Source.GammaSpace, Dest.GammaSpace);
    const uint8* From = Source.RawData.data();
    uint8* To = Dest.RawData.data();
    ForEachPixelBlock(NumPixels, [&](int64 Begin, int64 End) {
        for (int64 I = Begin; I < End; ++I)
        {
            if (bToGrey)
            {
                To[I] = Table[From[I]];
            }
            else if (bFromGrey)
            {
                To[I * 4] = To[I * 4 + 1] = To[I * 4 + 2] = Table[From[I]];
                To[I * 4 + 3] = 255;
            }
            else
            {
                To[I * 4] = Table[From[I * 4]];
                To[I * 4 + 1] = Table[From[I * 4 + 1]];
                To[I * 4 + 2] = Table[From[I * 4 + 2]];
                // Alpha is not gamma encoded, so it bypasses the table.
                To[I * 4 + 3] = From[I * 4 + 3];
            }
        }
    });
    return true;
}

// Any format into any other through linear colours, in parallel blocks of pixels.
void CopyThroughLinear(const FImage& Source, FImage& Dest, int64 NumPixels)
{
    const int64 SourceStride = Source.GetBytesPerPixel(), DestStride = Dest.GetBytesPerPixel();
    ForEachPixelBlock(NumPixels, [&](int64 Begin, int64 End) {
        FLinearColor Colors[PixelsPerBatch];
        for (int64 First = Begin; First < End; First += PixelsPerBatch)
        {
            const int64 Count = std::min(PixelsPerBatch, End - First);
            PixelFormatCodec::DecodePixels(Source.RawData.data() + First * SourceStride, Source.Format, Source.GammaSpace, Count, Colors);
            PixelFormatCodec::EncodePixels(Colors, Count, Dest.Format, Dest.GammaSpace, Dest.RawData.data() + First * DestStride);
        }
    });
}
} // namespace

FImage::FImage(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
{
    Init(InSizeX, InSizeY, 1, InFormat, InGammaSpace);
}

FImage::FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
{
    Init(InSizeX, InSizeY, InNumSlices, InFormat, InGammaSpace);
}

bool FImage::Init(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
{
    return Init(InSizeX, InSizeY, 1, InFormat, InGammaSpace);
}

bool FImage::Init(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
{
    Format = IsKnownFormat(InFormat) ? InFormat : ERawImageFormat::BGRA8;
    GammaSpace = InGammaSpace;
    const bool bValid = IsKnownFormat(InFormat) && InSizeX >= 0 && InSizeY >= 0 && InNumSlices >= 1 &&
                        int64(InSizeX) * InSizeY * InNumSlices <= MaxPixels;
    if (!bValid)
    {
        // Format and GammaSpace stay as set above, so a rejected image is empty but still has a
        // known format.
        Reset();
        return false;
    }
    SizeX = InSizeX;
    SizeY = InSizeY;
    NumSlices = InNumSlices;
    RawData = std::vector<uint8>(size_t(GetImageSizeBytes()));  // a fresh buffer: shrinking frees the old one
    return true;
}

void FImage::Reset()
{
    SizeX = 0;
    SizeY = 0;
    NumSlices = 1;
    RawData = std::vector<uint8>();
}

int64 FImage::GetNumPixels() const
{
    // Tested one by one, since two negative sizes would multiply to a positive count.
    if (SizeX <= 0 || SizeY <= 0 || NumSlices <= 0) return 0;
    return int64(SizeX) * SizeY * NumSlices;
}

bool FImage::IsDataValid() const
{
    // Zero slices pass only when width or height is zero too. The buffer may be larger than the
    // image needs.
    const bool bSized = SizeX >= 0 && SizeY >= 0 && (NumSlices >= 1 || SizeX == 0 || SizeY == 0);
    return IsKnownFormat(Format) && bSized && uint64(RawData.size()) >= uint64(GetImageSizeBytes());
}

bool FImage::CopyTo(FImage& Dest, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const
{
    FImage Result;
    // IsDataValid lets an empty image have zero slices but Init wants at least one, hence the max.
    if (!IsDataValid() || !Result.Init(SizeX, SizeY, std::max(NumSlices, 1), DestFormat, DestGammaSpace))
    {
        Dest.Init(0, 0, DestFormat, DestGammaSpace);
        return false;
    }
    const int64 NumPixels = GetNumPixels();
    const bool bSameEncoding = Format == DestFormat && (GammaSpace == DestGammaSpace || !ERawImageFormat::GetFormatNeedsGammaSpace(Format));
    if (bSameEncoding)
    {
        // The length comes from Result, as the source buffer may hold surplus bytes.
        std::memcpy(Result.RawData.data(), RawData.data(), Result.RawData.size());
    }
    else if (!TryCopyEightBit(*this, Result, NumPixels))
    {
        CopyThroughLinear(*this, Result, NumPixels);
    }
    // Moving last lets Dest be this same image, whose pixels are read up to here.
    Dest = std::move(Result);
    return true;
}
