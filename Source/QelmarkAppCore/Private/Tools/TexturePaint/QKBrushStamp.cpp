// One round brush stamp: ball query, filter, accumulator blend, texel writes and dirty tiles.

#include "Tools/TexturePaint/QKBrushStamp.h"

#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "Tools/TexturePaint/QKTexelColor.h"

#include <cmath>

namespace QK
{
bool PaintBrushStamp(const FQKSurfaceCache& Cache, ZV::unsafe_vector<ZV::Vector4f>& TexelColors,
                     ZV::TexelStampAccumulator& Accumulator, std::vector<FColor>& Pixels, int32 Width, ZV::ImageTileMask& Tiles,
                     const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params,
                     const std::function<bool(const FQKSurfaceTexel&)>& Filter, ZV::unsafe_vector<std::int32_t>& Scratch)
{
    const std::span<const FQKSurfaceTexel> Texels(Cache.Texels.data(), Cache.Texels.size());
    Cache.FindTexelsInBall(FVector3d(Frame.Origin.x, Frame.Origin.y, Frame.Origin.z), Radius, Scratch);
    if (Filter)
    {
        size_t Kept = 0;
        for (size_t Index = 0; Index < Scratch.size(); ++Index)
            if (Filter(Texels[size_t(Scratch[Index])]))
                Scratch[Kept++] = Scratch[Index];
        Scratch.resize(Kept);
    }
    const FLinearColor& C = Params.Color;
    auto ColorAt = [&](const ZV::Vector3d& Position, const ZV::Frame3d& StampFrame, double StampRadius) {
        const double DX = Position.x - StampFrame.Origin.x, DY = Position.y - StampFrame.Origin.y, DZ = Position.z - StampFrame.Origin.z;
        const double D = std::sqrt(DX * DX + DY * DY + DZ * DZ);
        if (D >= StampRadius)
            return ZV::Vector4f{C.R, C.G, C.B, 0.0f};
        return ZV::Vector4f{C.R, C.G, C.B, EvaluateBrushFalloff(D / StampRadius, Params.Falloff) * Params.Strength * C.A};
    };
    bool bChanged = false;
    auto WriteTexel = [&](std::int32_t, const FQKSurfaceTexel& Texel, const ZV::Vector4f& Color) {
        const FColor NewTexel = LinearToTexelColor(Color, Params.bSRGB);
        FColor& Pixel = Pixels[size_t(Texel.Y) * size_t(Width) + size_t(Texel.X)];
        if (Pixel != NewTexel)
        {
            Pixel = NewTexel;
            bChanged = true;
        }
        Tiles.Flags[size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns)] = 255;
    };
    Accumulator.AddStamp(Frame, Radius, ColorAt, Params.Opacity, Texels, Scratch,
                         std::span<ZV::Vector4f>(TexelColors.data(), TexelColors.size()), WriteTexel);
    return bChanged;
}
} // namespace QK
