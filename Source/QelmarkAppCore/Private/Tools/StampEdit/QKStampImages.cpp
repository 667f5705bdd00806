// The stamp images of the stamp-based edit tool: start image, capture from texture samples, the
// radial blend of the edited image over the capture, and the write back into the paint surface.

#include "Tools/StampEdit/QKStampImages.h"

#include "QKStampSampleGrid.h"

#include "Async/ParallelFor.h"
#include "Tools/Stamps/QKStampROI.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZVImageSampling.h"
#include "ZorvaneCore/SRGBColor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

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

bool IsOnStamp(const FVector2f& UV) { return UV.X >= 0 && UV.X <= 1 && UV.Y >= 0 && UV.Y <= 1; }

/** The stamp coordinates of points on the region's target triangles, as QK::GetStampCoordinates
    gives them, with the region looked up in a flat table: the ball around a stamp holds several
    times more texels than the square, and most of them are only to be turned away. */
class FStampCoordinateMap
{
public:
    FStampCoordinateMap(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& InTarget) : Target(InTarget)
    {
        const UE::Geometry::FDynamicMeshUVOverlay* Overlay = Region.Mesh.HasAttributes() ? Region.Mesh.Attributes()->PrimaryUV() : nullptr;
        if (!Overlay || !Region.Submesh)
            return;
        SlotOfTriangle.assign(size_t(std::max(Target.MaxTriangleID(), 0)), -1);
        const std::vector<int32>& RegionToTarget = Region.Submesh->RegionToTargetTriangle;
        for (int32 RegionTriangle = 0; RegionTriangle < int32(RegionToTarget.size()); ++RegionTriangle)
        {
            const int32 TargetTriangle = RegionToTarget[size_t(RegionTriangle)];
            if (TargetTriangle < 0 || size_t(TargetTriangle) >= SlotOfTriangle.size() || !Target.IsTriangle(TargetTriangle) ||
                !Region.Mesh.IsTriangle(RegionTriangle) || !Overlay->IsSetTriangle(RegionTriangle))
                continue;
            std::array<FVector2f, 3> Corners;
            Overlay->GetTriElements(RegionTriangle, Corners[0], Corners[1], Corners[2]);
            SlotOfTriangle[size_t(TargetTriangle)] = int32(CornerUVs.size());
            CornerUVs.push_back(Corners);
        }
    }

    /** The triangle's slot, or -1 when it is not part of the region. */
    int32 SlotOf(int32 TriangleID) const
    {
        return TriangleID < 0 || size_t(TriangleID) >= SlotOfTriangle.size() ? -1 : SlotOfTriangle[size_t(TriangleID)];
    }

    std::optional<FVector2f> At(int32 TriangleID, const FVector3d& LocalPoint) const
    {
        const int32 Slot = SlotOf(TriangleID);
        if (Slot < 0)
            return std::nullopt;
        const UE::Geometry::FIndex3i Tri = Target.GetTriangle(TriangleID);
        const FVector3d Bary = UE::Geometry::VectorUtil::BarycentricCoords(LocalPoint, Target.GetVertex(Tri.A), Target.GetVertex(Tri.B),
                                                                            Target.GetVertex(Tri.C));
        const std::array<FVector2f, 3>& UV = CornerUVs[size_t(Slot)];
        return UV[0] * float(Bary.X) + UV[1] * float(Bary.Y) + UV[2] * float(Bary.Z);
    }

private:
    const UE::Geometry::FDynamicMesh3& Target;
    std::vector<int32> SlotOfTriangle;
    std::vector<std::array<FVector2f, 3>> CornerUVs;
};

/** A cached texel whose stamp coordinates lie on the stamp square. */
struct FStampTexel
{
    int32 TexelIndex;
    FVector2f UV;
};

/** The texels strictly within 2 x the region radius of LocalCenter that lie on the stamp square,
    in the ball query's order; found in parallel batches joined in batch order. */
std::vector<FStampTexel> FindStampTexels(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                                         const FQKSurfaceCache& Cache)
{
    ZV::unsafe_vector<int32> Found;
    Cache.FindTexelsInBall(LocalCenter, 2.0 * Region.Radius, Found);
    const FStampCoordinateMap Coordinates(Region, Target);
    constexpr int32 BatchSize = 8192;
    const int32 NumBatches = int32((Found.size() + BatchSize - 1) / BatchSize);
    std::vector<std::vector<FStampTexel>> Batches(static_cast<size_t>(NumBatches));
    ParallelFor("QKStampTexels", NumBatches, 1, [&](int32 Batch) {
        std::vector<FStampTexel>& Local = Batches[size_t(Batch)];
        const size_t End = std::min(Found.size(), size_t(Batch + 1) * BatchSize);
        for (size_t Slot = size_t(Batch) * BatchSize; Slot < End; ++Slot)
        {
            const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Found[Slot])];
            if (Coordinates.SlotOf(Texel.TriangleID) < 0)
                continue;
            const std::optional<FVector2f> UV = Coordinates.At(Texel.TriangleID, FVector3d(Texel.Position.x, Texel.Position.y, Texel.Position.z));
            if (UV && IsOnStamp(*UV))
                Local.push_back({Found[Slot], *UV});
        }
    });
    size_t Total = 0;
    for (const std::vector<FStampTexel>& Local : Batches)
        Total += Local.size();
    std::vector<FStampTexel> Result;
    Result.reserve(Total);
    for (const std::vector<FStampTexel>& Local : Batches)
        Result.insert(Result.end(), Local.begin(), Local.end());
    return Result;
}

/** One pixel of a capture: the weighted colour of the samples nearest to (X, Y). */
FColor CapturePixel(const FQKStampSampleGrid& Grid, const std::vector<FQKStampSample>& Samples, int32 X, int32 Y)
{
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
    const std::vector<FStampTexel> OnStamp = FindStampTexels(Region, Target, LocalCenter, *Surface.SurfaceCache);
    Samples.reserve(OnStamp.size());
    for (const FStampTexel& Texel : OnStamp)
    {
        if (size_t(Texel.TexelIndex) >= Colors.size())
            continue;
        FQKStampSample Sample;
        Sample.PixelX = std::clamp(int32(std::floor(float(Width) * Texel.UV.X)), 0, Width - 1);
        Sample.PixelY = std::clamp(int32(std::floor(float(Height) * Texel.UV.Y)), 0, Height - 1);
        Sample.Color = Colors[size_t(Texel.TexelIndex)];
        Samples.push_back(Sample);
    }
    return Samples;
}

bool ApplyStampImageToSurface(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                              const FImage& Image, const FQKStampApplyTarget& Destination, std::vector<FQKTexelColorChange>& OutChanges)
{
    FQKPaintSurface* Surface = Destination.Surface;
    std::vector<FColor>* Pixels = Destination.Pixels;
    if (!Surface || !Surface->SurfaceCache || !Surface->TexelColors || !Surface->DirtyTiles || !Pixels || !Region.Submesh ||
        Destination.TextureWidth < 1 || Image.SizeX < 1 || Image.SizeY < 1 || !IsBGRA8Of(Image, Image.SizeX, Image.SizeY))
        return false;
    const FQKSurfaceCache& Cache = *Surface->SurfaceCache;
    const std::vector<FStampTexel> OnStamp = FindStampTexels(Region, Target, LocalCenter, Cache);
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *Surface->TexelColors;

    // Batches of texels blend and write in parallel: every texel has its own colour entry, pixel
    // and tile writes are relaxed atomic stores (two cached texels may share a pixel or a tile),
    // and each batch lists its changes on its own, joined in batch order afterwards.
    const std::array<float, 256>& Decode = SRGBDecodeTable();
    const uint32* ImagePixels = reinterpret_cast<const uint32*>(Image.RawData.data());
    ZV::ImageTileMask& Tiles = *Surface->DirtyTiles;
    constexpr int32 BatchSize = 4096;
    const int32 NumBatches = int32((OnStamp.size() + BatchSize - 1) / BatchSize);
    std::vector<std::vector<FQKTexelColorChange>> BatchChanges(static_cast<size_t>(NumBatches));
    std::atomic<bool> bChanged{false};
    ParallelFor("QKStampApply", NumBatches, 1, [&](int32 Batch) {
        std::vector<FQKTexelColorChange>& Local = BatchChanges[size_t(Batch)];
        const size_t End = std::min(OnStamp.size(), size_t(Batch + 1) * BatchSize);
        Local.reserve(End - size_t(Batch) * BatchSize);
        bool bBatchChanged = false;
        for (size_t Slot = size_t(Batch) * BatchSize; Slot < End; ++Slot)
        {
            const FStampTexel& OnTexel = OnStamp[Slot];
            uint32 Packed = 0; // blue, green, red, alpha from the lowest byte up
            if (size_t(OnTexel.TexelIndex) >= Colors.size() ||
                !SampleImageRGBA8(ImagePixels, Image.SizeX, Image.SizeY, FVector2d(OnTexel.UV.X, OnTexel.UV.Y), Packed, false))
                continue;
            const float A = float((Packed >> 24) & 0xFF) / 255.0f;
            if (A <= 0.0f)
                continue;
            const ZV::Vector4f Old = Colors[size_t(OnTexel.TexelIndex)];
            const ZV::Vector4f New{Old.x + (Decode[(Packed >> 16) & 0xFF] - Old.x) * A, Old.y + (Decode[(Packed >> 8) & 0xFF] - Old.y) * A,
                                   Old.z + (Decode[Packed & 0xFF] - Old.z) * A, Old.w};
            Colors[size_t(OnTexel.TexelIndex)] = New;
            const FQKSurfaceTexel& Texel = Cache.Texels[size_t(OnTexel.TexelIndex)];
            const size_t PixelIndex = size_t(Texel.Y) * size_t(Destination.TextureWidth) + size_t(Texel.X);
            if (PixelIndex < Pixels->size())
            {
                const FColor Encoded = LinearToTexelColor(New, Destination.bTextureSRGB);
                uint32 EncodedBits;
                std::memcpy(&EncodedBits, &Encoded, sizeof(EncodedBits));
                std::atomic_ref<uint32> Pixel(*reinterpret_cast<uint32*>(&(*Pixels)[PixelIndex]));
                if (Pixel.load(std::memory_order_relaxed) != EncodedBits)
                {
                    Pixel.store(EncodedBits, std::memory_order_relaxed);
                    bBatchChanged = true;
                }
                const size_t Tile = size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns);
                if (Tile < Tiles.Flags.size())
                    std::atomic_ref<uint8>(Tiles.Flags[Tile]).store(255, std::memory_order_relaxed);
            }
            Local.push_back({OnTexel.TexelIndex, ToLinearColor(Old), ToLinearColor(New)});
        }
        if (bBatchChanged)
            bChanged.store(true, std::memory_order_relaxed);
    });
    size_t Total = OutChanges.size();
    for (const std::vector<FQKTexelColorChange>& Local : BatchChanges)
        Total += Local.size();
    OutChanges.reserve(Total);
    for (const std::vector<FQKTexelColorChange>& Local : BatchChanges)
        OutChanges.insert(OutChanges.end(), Local.begin(), Local.end());
    return bChanged.load();
}
} // namespace QK
