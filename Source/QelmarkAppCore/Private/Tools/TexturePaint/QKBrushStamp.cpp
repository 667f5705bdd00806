// One brush stamp: the colour of the round brush or an image stamp, the ball query, filter,
// accumulator blend, texel writes and dirty tiles.

#include "Tools/TexturePaint/QKBrushStamp.h"

#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "ZVImageSampling.h"

#include <cmath>
#include <cstring>

namespace QK
{
// Applies one dab of the brush to a texture through the surface points its texels map to.
// PaintBrushStamp gathers the texels within the radius, thins them by the filter and gives the
// accumulator two callbacks, one for the colour at a position and one for writing a blended texel.
// The colour comes from SampleStampColor if an image stamp is set and from EvaluateBrushColor
// otherwise; both return alpha 0 where nothing should be painted. Linear colours are kept in
// TexelColors, while Pixels holds their 8-bit form and Tiles the areas touched.
ZV::Vector4f EvaluateBrushColor(const ZV::Vector3d& Position, const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params)
{
    const FLinearColor& C = Params.Color;
    const double DX = Position.x - Frame.Origin.x, DY = Position.y - Frame.Origin.y, DZ = Position.z - Frame.Origin.z;
    const double D = std::sqrt(DX * DX + DY * DY + DZ * DZ);
    if (D >= Radius)
        return ZV::Vector4f{C.R, C.G, C.B, 0.0f};
    return ZV::Vector4f{C.R, C.G, C.B, EvaluateBrushFalloff(D / Radius, Params.Falloff) * Params.Strength * C.A};
}

namespace
{
// Works on the sample after its conversion to linear, so the mask of an sRGB stamp is read from
// the linear value. An unknown channel gives 0 and paints nothing.
float MaskAlpha(const ZV::Vector4f& Sampled, EQKStampAlphaChannel Channel)
{
    switch (Channel)
    {
    case EQKStampAlphaChannel::R: return Sampled.x;
    case EQKStampAlphaChannel::G: return Sampled.y;
    case EQKStampAlphaChannel::B: return Sampled.z;
    case EQKStampAlphaChannel::A: return Sampled.w;
    case EQKStampAlphaChannel::MaxRGB: return std::max(Sampled.x, std::max(Sampled.y, Sampled.z));
    }
    return 0.0f;
}
} // namespace

ZV::Vector4f SampleStampColor(const ZV::Vector3d& Position, const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params)
{
    const FLinearColor& C = Params.Color;
    const ZV::Vector4f Nothing{C.R, C.G, C.B, 0.0f};
    const FQKStamp* Stamp = Params.Stamp;
    // The pixel count is checked against the size before the sampler gets the raw pointer.
    if (!Stamp || Stamp->Width < 1 || Stamp->Height < 1 || Stamp->Pixels.size() < size_t(Stamp->Width) * size_t(Stamp->Height))
        return Nothing;
    const ZV::Vector3d Local = Frame.ToFramePoint(Position);
    // The square is inscribed in the brush ball, so the radius query in PaintBrushStamp reaches
    // its corners. With Radius 10, H is about 7.07, and Local.x = 3.54 samples at u = 0.75.
    const double H = Radius / std::sqrt(2.0);
    // The negated test also stops a NaN radius and keeps H from being a zero divisor below.
    if (!(H > 0.0) || std::abs(Local.x) > H || std::abs(Local.y) > H)
        return Nothing;
    // With falloff the stamp becomes round: distance is measured in all three axes and ends at H,
    // not at the square's corners.
    if (Params.bApplyFalloff && std::sqrt(Local.x * Local.x + Local.y * Local.y + Local.z * Local.z) > H)
        return Nothing;
    // Stamp pixels are sampled byte by byte, so their BGRA order survives the RGBA sampler.
    uint32 Packed = 0;
    if (!SampleImageRGBA8(reinterpret_cast<const uint32*>(Stamp->Pixels.data()), Stamp->Width, Stamp->Height,
                          FVector2d((Local.x / H + 1.0) * 0.5, (Local.y / H + 1.0) * 0.5), Packed, false))
        return Nothing;
    FColor Sample;
    std::memcpy(&Sample, &Packed, sizeof(Sample));
    const ZV::Vector4f Sampled = TexelToLinearVector(Sample, Stamp->bSRGB);
    // A full-colour stamp brings its own colour and alpha; a mask takes the brush colour and
    // brings only alpha.
    ZV::Vector4f Result = Stamp->Type == EQKStampType::FullRGBA ? Sampled
                                                                : ZV::Vector4f{C.R, C.G, C.B, MaskAlpha(Sampled, Stamp->AlphaChannel)};
    if (Params.bApplyFalloff)
    {
        // At most H after the test above, so the falloff gets a ratio from 0 to 1. Strength enters
        // only in this branch.
        const double A = std::sqrt(Local.x * Local.x + Local.y * Local.y + Local.z * Local.z);
        Result.w *= EvaluateBrushFalloff(A / H, Params.Falloff) * Params.Strength;
    }
    return Result;
}

// Returns whether any 8-bit pixel changed. Scratch is the caller's buffer, refilled here so that
// its memory is reused between stamps. Pixels must hold rows of Width texels covering every texel
// in the cache.
bool PaintBrushStamp(const FQKSurfaceCache& Cache, ZV::unsafe_vector<ZV::Vector4f>& TexelColors,
                     ZV::TexelStampAccumulator& Accumulator, std::vector<FColor>& Pixels, int32 Width, ZV::ImageTileMask& Tiles,
                     const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params,
                     const std::function<bool(const FQKSurfaceTexel&)>& Filter, ZV::unsafe_vector<std::int32_t>& Scratch)
{
    const std::span<const FQKSurfaceTexel> Texels(Cache.Texels.data(), Cache.Texels.size());
    Cache.FindTexelsInBall(FVector3d(Frame.Origin.x, Frame.Origin.y, Frame.Origin.z), Radius, Scratch);
    if (Filter)
    {
        // Compacts the indices in place. Kept never passes Index, so no entry is overwritten
        // before it is read: 5, 8, 9 with 8 refused becomes 5, 9.
        size_t Kept = 0;
        for (size_t Index = 0; Index < Scratch.size(); ++Index)
            if (Filter(Texels[size_t(Scratch[Index])]))
                Scratch[Kept++] = Scratch[Index];
        Scratch.resize(Kept);
    }
    auto ColorAt = [&](const ZV::Vector3d& Position, const ZV::Frame3d& StampFrame, double StampRadius) {
        return Params.Stamp ? SampleStampColor(Position, StampFrame, StampRadius, Params)
                            : EvaluateBrushColor(Position, StampFrame, StampRadius, Params);
    };
    bool bChanged = false;
    auto WriteTexel = [&](std::int32_t, const FQKSurfaceTexel& Texel, const ZV::Vector4f& Color) {
        const FColor NewTexel = LinearToTexelColor(Color, Params.bSRGB);
        FColor& Pixel = Pixels[size_t(Texel.Y) * size_t(Width) + size_t(Texel.X)];
        // A faint blend may round to the same 8-bit texel, which does not count as a change.
        if (Pixel != NewTexel)
        {
            Pixel = NewTexel;
            bChanged = true;
        }
        // Tiles are stored row by row: with TileSize 64 and 16 columns, texel (130, 70) marks flag
        // 2 + 1 * 16 = 18. The mark is set even when the pixel stayed equal.
        Tiles.Flags[size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns)] = 255;
    };
    Accumulator.AddStamp(Frame, Radius, ColorAt, Params.Opacity, Texels, Scratch,
                         std::span<ZV::Vector4f>(TexelColors.data(), TexelColors.size()), WriteTexel);
    return bChanged;
}
} // namespace QK
