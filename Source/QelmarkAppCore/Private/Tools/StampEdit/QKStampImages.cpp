// The stamp images of the stamp-based edit tool: start image, capture from texture samples, the
// radial blend of the edited image over the capture, and the write back into the paint surface.

#include "Tools/StampEdit/QKStampImages.h"

#include "QKStampBilinearSample.h"
#include "QKStampSampleGrid.h"
#include "QKStampTexels.h"

#include "Async/ParallelFor.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "Tools/TexturePaint/QKTexelChangeList.h"
#include "ZorvaneCore/SRGBColor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
constexpr int32 CaptureSearchRadius = 8;
constexpr int32 CaptureNeighbours = 3;

/** The 256 linear values of the sRGB bytes, so the blend decodes by lookup. */
const std::array<float, 256>& SRGBDecodeTable()
{
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> Values{};
        for (int32 Byte = 0; Byte < 256; ++Byte)
            Values[size_t(Byte)] = ZV::SRGBToLinear(uint8(Byte), uint8(Byte), uint8(Byte)).x;
        return Values;
    }();
    return Table;
}

bool IsBGRA8Of(const FImage& Image, int32 Width, int32 Height)
{
    return Image.SizeX == Width && Image.SizeY == Height && Image.Format == ERawImageFormat::BGRA8 && Image.IsDataValid();
}

bool IsBorderPixel(int32 X, int32 Y, int32 Width, int32 Height)
{
    const int32 B = QK::StampTransparentBorder;
    return X < B || Y < B || X >= Width - B || Y >= Height - B;
}

/** One pixel of a capture: the weighted colour of the samples nearest to (X, Y). */
FColor CapturePixel(const FQKStampSampleGrid& Grid, const std::vector<FQKStampSample>& Samples, int32 X, int32 Y)
{
    // A sample on the pixel itself is the nearest and decides alone: most pixels, when the
    // texture is as fine as the stamp, need no search.
    if (const int32 OnPixel = Grid.FirstSampleAt(X, Y); OnPixel >= 0)
        return QK::LinearToTexelColor(Samples[size_t(OnPixel)].Color, true);
    FQKStampSampleGrid::FNearest Found[CaptureNeighbours];
    const int32 Count = Grid.FindNearest(X, Y, CaptureSearchRadius, CaptureNeighbours, Found);
    if (Count < 1)
        return FColor(0, 0, 0, 0);
    ZV::Vector4f Color{0, 0, 0, 0};
    if (Found[0].DistanceSquared == 0)
        Color = Samples[size_t(Found[0].SampleIndex)].Color;
    else
    {
        float WeightSum = 0.0f;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const float Weight = 1.0f / float(Found[Index].DistanceSquared);
            const ZV::Vector4f& C = Samples[size_t(Found[Index].SampleIndex)].Color;
            Color = ZV::Vector4f{Color.x + C.x * Weight, Color.y + C.y * Weight, Color.z + C.z * Weight, Color.w + C.w * Weight};
            WeightSum += Weight;
        }
        Color = ZV::Vector4f{Color.x / WeightSum, Color.y / WeightSum, Color.z / WeightSum, Color.w / WeightSum};
    }
    return QK::LinearToTexelColor(Color, true);
}

/** The smoothstep mix of two sRGB pixels with H the generated share. */
void MixPixel(const uint8* Captured, const uint8* Generated, float H, uint8* Out)
{
    const std::array<float, 256>& Decode = SRGBDecodeTable();
    ZV::Vector4f Mixed;
    Mixed.z = Decode[Captured[0]] + (Decode[Generated[0]] - Decode[Captured[0]]) * H; // blue
    Mixed.y = Decode[Captured[1]] + (Decode[Generated[1]] - Decode[Captured[1]]) * H;
    Mixed.x = Decode[Captured[2]] + (Decode[Generated[2]] - Decode[Captured[2]]) * H; // red
    Mixed.w = (float(Captured[3]) + (float(Generated[3]) - float(Captured[3])) * H) / 255.0f;
    const FColor Encoded = QK::LinearToTexelColor(Mixed, true);
    Out[0] = Encoded.B;
    Out[1] = Encoded.G;
    Out[2] = Encoded.R;
    Out[3] = Encoded.A;
}

/** A stamp texel that takes the image, with the image's sample there. */
struct FStampWrite
{
    int32 TexelIndex;
    uint32 Sample;
};

/** Writes a stamp image into one surface texel at a time; safe on many threads at once for
    distinct texels. */
class FStampTexelWriter
{
public:
    FStampTexelWriter(FQKPaintSurface& Surface, const FImage& InImage, const QK::FQKStampApplyTarget& InDestination)
        : Cache(*Surface.SurfaceCache), Colors(*Surface.TexelColors), Tiles(*Surface.DirtyTiles), Image(InImage),
          Destination(InDestination), Decode(SRGBDecodeTable())
    {
    }

    /** The texel with its sample when the write takes it: it is cached and the image is not
        transparent there. */
    std::optional<FStampWrite> Prepare(const FQKStampTexel& OnTexel) const
    {
        if (size_t(OnTexel.TexelIndex) >= Colors.size())
            return std::nullopt;
        const uint32 Sample = QK::StampSample::Bilinear(Image.RawData.data(), Image.SizeX, Image.SizeY, OnTexel.UV);
        if ((Sample >> 24) == 0)
            return std::nullopt;
        return FStampWrite{OnTexel.TexelIndex, Sample};
    }

    /** Blends a prepared sample into its texel and places its change in Slot (raw memory of a
        change list); returns whether the texel's pixel value changed. */
    bool Write(const FStampWrite& Prepared, FQKTexelColorChange* Slot) const
    {
        const uint32 Sample = Prepared.Sample;
        const float A = float(Sample >> 24) / 255.0f;
        const ZV::Vector4f Old = Colors[size_t(Prepared.TexelIndex)];
        const ZV::Vector4f New{Old.x + (Decode[(Sample >> 16) & 0xFF] - Old.x) * A, Old.y + (Decode[(Sample >> 8) & 0xFF] - Old.y) * A,
                               Old.z + (Decode[Sample & 0xFF] - Old.z) * A, Old.w};
        Colors[size_t(Prepared.TexelIndex)] = New;
        FQKTexelChangeList::Place(Slot, {Prepared.TexelIndex, QK::ToLinearColor(Old), QK::ToLinearColor(New)});
        return WritePixel(Cache.Texels[size_t(Prepared.TexelIndex)], New);
    }

private:
    bool WritePixel(const FQKSurfaceTexel& Texel, const ZV::Vector4f& Color) const
    {
        std::vector<FColor>& Pixels = *Destination.Pixels;
        const size_t PixelIndex = size_t(Texel.Y) * size_t(Destination.TextureWidth) + size_t(Texel.X);
        if (PixelIndex >= Pixels.size())
            return false;
        const FColor Encoded = QK::LinearToTexelColor(Color, Destination.bTextureSRGB);
        uint32 EncodedBits;
        std::memcpy(&EncodedBits, &Encoded, sizeof(EncodedBits));
        std::atomic_ref<uint32> Pixel(*reinterpret_cast<uint32*>(&Pixels[PixelIndex]));
        const bool bChanged = Pixel.load(std::memory_order_relaxed) != EncodedBits;
        if (bChanged)
            Pixel.store(EncodedBits, std::memory_order_relaxed);
        const size_t Tile = size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns);
        // Thousands of texels share a tile and the threads share its flag's cache line: a store only
        // when the flag is not set yet keeps that line from bouncing between them.
        if (Tile < Tiles.Flags.size())
            if (std::atomic_ref<uint8> Flag(Tiles.Flags[Tile]); Flag.load(std::memory_order_relaxed) != 255)
                Flag.store(255, std::memory_order_relaxed);
        return bChanged;
    }

    const FQKSurfaceCache& Cache;
    ZV::unsafe_vector<ZV::Vector4f>& Colors;
    ZV::ImageTileMask& Tiles;
    const FImage& Image;
    const QK::FQKStampApplyTarget& Destination;
    const std::array<float, 256>& Decode;
};
} // namespace

namespace QK
{
FImage MakeStampStartImage()
{
    FImage Image(StampImageSize, StampImageSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Image.RawData.data(), 128, Image.RawData.size());
    for (int32 Y = 0; Y < StampImageSize; ++Y)
        for (int32 X = 0; X < StampImageSize; ++X)
            if (IsBorderPixel(X, Y, StampImageSize, StampImageSize))
                std::memset(&Image.RawData[(size_t(Y) * StampImageSize + size_t(X)) * 4], 0, 4);
    return Image;
}

void ClearStampImageBorder(FImage& Image)
{
    if (Image.Format != ERawImageFormat::BGRA8 || !Image.IsDataValid())
        return;
    const int32 W = Image.SizeX, H = Image.SizeY;
    for (int32 Y = 0; Y < H; ++Y)
    {
        const bool bWholeRow = Y < StampTransparentBorder || Y >= H - StampTransparentBorder;
        for (int32 X = 0; X < W; ++X)
            if (bWholeRow || IsBorderPixel(X, Y, W, H))
                Image.RawData[(size_t(Y) * size_t(W) + size_t(X)) * 4 + 3] = 0;
            else
                X = std::max(X, W - StampTransparentBorder - 1); // skip the row's inside
    }
}

bool FillStampImageFromSamples(const std::vector<FQKStampSample>& Samples, FImage& Image)
{
    const int32 W = Image.SizeX, H = Image.SizeY;
    if (Samples.empty() || W < 1 || H < 1 || !IsBGRA8Of(Image, W, H))
        return false;
    const FQKStampSampleGrid Grid(Samples, W, H);
    std::memset(Image.RawData.data(), 0, Image.RawData.size());
    ParallelFor("QKStampCapture", H, 1, [&](int32 Y) {
        uint8* Row = &Image.RawData[size_t(Y) * size_t(W) * 4];
        for (int32 X = 0; X < W; ++X)
        {
            FColor Pixel = CapturePixel(Grid, Samples, X, Y);
            if (IsBorderPixel(X, Y, W, H))
                Pixel.A = 0;
            std::memcpy(Row + size_t(X) * 4, &Pixel, 4);
        }
    });
    return true;
}

bool CompositeStampImages(const FImage& Captured, const FImage& Generated, const FQKStampBlend& Blend, FImage& Preview)
{
    const int32 W = Captured.SizeX, H = Captured.SizeY;
    if (W < 1 || H < 1 || !IsBGRA8Of(Captured, W, H))
        return false;
    if (!IsBGRA8Of(Preview, W, H))
        Preview.Init(W, H, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    if (!IsBGRA8Of(Generated, W, H))
    {
        Preview.RawData = Captured.RawData;
        return true;
    }
    const float Inner = std::max(Blend.InnerRadius, 0.0f);
    const float Outer = Inner + std::max(Blend.FalloffWidth, 0.0f);
    const float CX = float(W) * Blend.CenterU, CY = float(H) * Blend.CenterV;
    const float Scale = 1.0f / std::max(0.5f * float(std::min(W, H)), 1.0f);
    ParallelFor("QKStampComposite", H, 1, [&](int32 Y) {
        const size_t RowStart = size_t(Y) * size_t(W) * 4;
        const uint8* CapturedRow = &Captured.RawData[RowStart];
        const uint8* GeneratedRow = &Generated.RawData[RowStart];
        uint8* OutRow = &Preview.RawData[RowStart];
        const float DY = float(Y) + 0.5f - CY;
        for (int32 X = 0; X < W; ++X)
        {
            const float DX = float(X) + 0.5f - CX;
            const float G = Scale * std::sqrt(DX * DX + DY * DY);
            const size_t At = size_t(X) * 4;
            if (G <= Inner)
                std::memcpy(OutRow + At, GeneratedRow + At, 4);
            else if (Outer > Inner && G < Outer)
            {
                const float T = (G - Inner) / (Outer - Inner);
                MixPixel(CapturedRow + At, GeneratedRow + At, 1.0f - (3.0f * T * T - 2.0f * T * T * T), OutRow + At);
            }
            else
                std::memcpy(OutRow + At, CapturedRow + At, 4);
        }
    });
    ClearStampImageBorder(Preview);
    return true;
}

std::vector<FQKStampSample> CollectStampSamples(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target,
                                                const FVector3d& LocalCenter, const FQKPaintSurface& Surface, int32 Width,
                                                int32 Height)
{
    std::vector<FQKStampSample> Samples;
    if (!Surface.SurfaceCache || !Surface.TexelColors || !Region.Submesh || Width < 1 || Height < 1)
        return Samples;
    const ZV::unsafe_vector<ZV::Vector4f>& Colors = *Surface.TexelColors;
    const FQKStampTexelWalk Walk(Region, Target, LocalCenter, *Surface.SurfaceCache);
    std::vector<std::vector<FQKStampSample>> Batches(static_cast<size_t>(Walk.NumBatches()));
    ParallelFor("QKStampSamples", Walk.NumBatches(), 1, [&](int32 Batch) {
        thread_local std::vector<FQKStampTexel> Texels;
        Walk.CollectBatch(Batch, Texels);
        std::vector<FQKStampSample>& Local = Batches[size_t(Batch)];
        Local.reserve(Texels.size());
        for (const FQKStampTexel& Texel : Texels)
        {
            if (size_t(Texel.TexelIndex) >= Colors.size())
                continue;
            FQKStampSample& Sample = Local.emplace_back();
            Sample.PixelX = std::clamp(int32(std::floor(float(Width) * Texel.UV.X)), 0, Width - 1);
            Sample.PixelY = std::clamp(int32(std::floor(float(Height) * Texel.UV.Y)), 0, Height - 1);
            Sample.Color = Colors[size_t(Texel.TexelIndex)];
        }
    });
    Samples = JoinStampBatches(Batches);
    return Samples;
}

bool ApplyStampImageToSurface(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                              const FImage& Image, const FQKStampApplyTarget& Destination, FQKTexelChangeList& OutChanges)
{
    FQKPaintSurface* Surface = Destination.Surface;
    if (!Surface || !Surface->SurfaceCache || !Surface->TexelColors || !Surface->DirtyTiles || !Destination.Pixels || !Region.Submesh ||
        Destination.TextureWidth < 1 || Image.SizeX < 1 || Image.SizeY < 1 || !IsBGRA8Of(Image, Image.SizeX, Image.SizeY))
        return false;
    // One pass over batches of region triangles: each batch finds its texels and samples the image
    // into a scratch list of its own, then claims exactly that many slots of the change list as its
    // segment and writes the texels and their changes. The list (tens of megabytes for a large
    // stamp) is thus filled, and its pages first touched, on all threads at once. Every texel has
    // its own colour entry; pixel and tile writes are relaxed atomic stores, as two cached texels
    // may share a pixel or a tile.
    const FQKStampTexelWalk Walk(Region, Target, LocalCenter, *Surface->SurfaceCache);
    const FStampTexelWriter Writer(*Surface, Image, Destination);
    OutChanges.BeginFill(Walk.MaxTexels(), size_t(Walk.NumBatches()));
    std::atomic<bool> bChanged{false};
    ParallelFor("QKStampApply", Walk.NumBatches(), 1, [&](int32 Batch) {
        thread_local std::vector<FQKStampTexel> Texels;
        thread_local std::vector<FStampWrite> Writes;
        Walk.CollectBatch(Batch, Texels);
        Writes.clear();
        for (const FQKStampTexel& Texel : Texels)
            if (const std::optional<FStampWrite> Prepared = Writer.Prepare(Texel))
                Writes.push_back(*Prepared);
        FQKTexelColorChange* Slot = OutChanges.Claim(size_t(Batch), Writes.size());
        if (!Slot)
            return;
        bool bBatchChanged = false;
        for (const FStampWrite& Prepared : Writes)
            bBatchChanged |= Writer.Write(Prepared, Slot++);
        if (bBatchChanged)
            bChanged.store(true, std::memory_order_relaxed);
    });
    OutChanges.EndFill();
    return bChanged.load();
}
} // namespace QK
