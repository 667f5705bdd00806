// The live stamp's write into the paint surface, over the stamp texels the region's triangles give.

#include "Tools/LiveStamp/QKLiveStampWrite.h"

#include "Tools/StampEdit/QKStampTexels.h"

#include "Tools/Stamps/QKStamp.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZorvaneCore/ImageSampling.h"
#include "ZorvaneCore/SRGBColor.h"

namespace QK
{
// Blends a stamp into the paint surface, one surface texel at a time, for the texels
// FindStampTexels returns. Each texel samples the stamp, mixes the result into the linear float
// colour by the stamp's alpha, then carries it into the 8-bit pixels, the tile flags and the
// change list. The return value speaks only for the 8-bit pixels: float colours and tile flags may
// have been updated even when it is false, which is also the answer for unusable input.
bool ApplyLiveStampToSurface(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                             const FQKStamp& Stamp, const FQKStampApplyTarget& Destination, std::vector<FQKTexelColorChange>& OutChanges)
{
    FQKPaintSurface* Surface = Destination.Surface;
    // The stamp's pixel count has to equal width times height, since the sampler below gets only a
    // raw byte pointer and the dimensions.
    if (!Surface || !Surface->SurfaceCache || !Surface->TexelColors || !Surface->DirtyTiles || !Destination.Pixels || !Region.Submesh ||
        Destination.TextureWidth < 1 || Stamp.Width < 1 || Stamp.Pixels.size() != size_t(Stamp.Width) * size_t(Stamp.Height))
        return false;
    const FQKSurfaceCache& Cache = *Surface->SurfaceCache;
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *Surface->TexelColors;
    ZV::ImageTileMask& Tiles = *Surface->DirtyTiles;
    std::vector<FColor>& Pixels = *Destination.Pixels;
    const uint8* StampBytes = reinterpret_cast<const uint8*>(Stamp.Pixels.data());
    bool bChanged = false;
    for (const FQKStampTexel& OnStamp : FindStampTexels(Region, Target, LocalCenter, Cache))
    {
        if (size_t(OnStamp.TexelIndex) >= Colors.size())
            continue;
        uint8 Sample[4]; // blue, green, red, alpha
        if (!ZV::SampleImageBilinearRGBA8(StampBytes, Stamp.Width, Stamp.Height,
                                          ZV::Vector2d{double(OnStamp.UV.X) * Stamp.Width, double(OnStamp.UV.Y) * Stamp.Height}, Sample))
            continue;
        // The bytes arrive blue first, so indices 2, 1, 0 put red, green and blue in order.
        const ZV::Vector4f Decoded =
            Stamp.bSRGB ? ZV::SRGBToLinear(Sample[2], Sample[1], Sample[0], Sample[3])
                        : ZV::Vector4f{Sample[2] / 255.0f, Sample[1] / 255.0f, Sample[0] / 255.0f, Sample[3] / 255.0f};
        const float Weight = Decoded.w;
        const ZV::Vector4f Old = Colors[size_t(OnStamp.TexelIndex)];
        // A linear mix that keeps the surface's own alpha: old 0.2, stamp 1.0 and weight 0.25 give
        // 0.2 + 0.8 * 0.25 = 0.4.
        const ZV::Vector4f New{Old.x + (Decoded.x - Old.x) * Weight, Old.y + (Decoded.y - Old.y) * Weight,
                               Old.z + (Decoded.z - Old.z) * Weight, Old.w};
        Colors[size_t(OnStamp.TexelIndex)] = New;
        // Texels runs parallel to Colors, so the index check above covers both as long as their
        // lengths match.
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(OnStamp.TexelIndex)];
        const size_t PixelIndex = size_t(Texel.Y) * size_t(Destination.TextureWidth) + size_t(Texel.X);
        if (PixelIndex < Pixels.size())
        {
            const FColor Encoded = LinearToTexelColor(New, Destination.bTextureSRGB);
            if (Pixels[PixelIndex] != Encoded)
            {
                Pixels[PixelIndex] = Encoded;
                bChanged = true;
            }
        }
        // Row-major tile index: with 64-texel tiles in 16 columns, texel (130, 70) falls in tile 2
        // + 1 * 16 = 18.
        const size_t Tile = size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns);
        if (Tile < Tiles.Flags.size())
            Tiles.Flags[Tile] = 255;
        AddTexelChange(OutChanges, OnStamp.TexelIndex, ToLinearColor(Old), ToLinearColor(New));
    }
    return bChanged;
}
} // namespace QK
