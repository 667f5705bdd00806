#pragma once

// One round brush stamp on a paint surface: the texels of the surface cache strictly inside the
// brush ball (optionally filtered), blended by the stroke accumulator with the brush colour, falloff
// and strength, written as texels into the pixel buffer, with their 64 x 64 tiles flagged dirty.
// The texture paint tool paints every queued stamp through it; it uploads nothing.

#include "CoreMinimal.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZorvaneCore/TexelStampAccumulator.h"

#include <functional>
#include <vector>

struct FQKBrushStampParams
{
    /** Linear colour; its alpha scales the stamp. */
    FLinearColor Color = FLinearColor(1, 1, 1, 1);
    /** Share of the radius over which the brush fades (0 = hard disc, 1 = whole radius). */
    float Falloff = 0.5f;
    /** Brush strength in [0, 1]. */
    float Strength = 1.0f;
    /** The stroke's opacity. */
    double Opacity = 1.0;
    bool bSRGB = true;
};

namespace QK
{
/** Paints one stamp of Radius around the frame's origin (mesh local space). Texels that Filter (when set)
    refuses are left alone. Returns true when some pixel of Pixels (Width texels a row) changed;
    Tiles is flagged (255) for every painted texel, changed or not. Scratch holds the stamp's texel
    list between calls. */
bool PaintBrushStamp(const FQKSurfaceCache& Cache, ZV::unsafe_vector<ZV::Vector4f>& TexelColors,
                     ZV::TexelStampAccumulator& Accumulator, std::vector<FColor>& Pixels, int32 Width, ZV::ImageTileMask& Tiles,
                     const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params, const std::function<bool(const FQKSurfaceTexel&)>& Filter,
                     ZV::unsafe_vector<std::int32_t>& Scratch);
} // namespace QK
