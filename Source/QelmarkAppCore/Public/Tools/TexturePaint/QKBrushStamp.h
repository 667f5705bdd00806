#pragma once

// One brush stamp on a paint surface: the texels of the surface cache strictly inside the brush
// ball (optionally filtered), blended by the stroke accumulator with the colour of the round brush
// (brush colour, falloff, strength) or of an image stamp (its pixels on the square of half-side
// r / sqrt 2 in the stamp frame, in full colour or as an alpha mask of the brush colour), written as
// texels into the pixel buffer, with their 64 x 64 tiles flagged dirty. The texture paint tool paints
// every queued stamp through it; it uploads nothing.

#include "CoreMinimal.h"
#include "Tools/Stamps/QKStamp.h"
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
    /** The image stamp, or null for the round brush; not owned, it must outlive the call. */
    const FQKStamp* Stamp = nullptr;
    /** Image stamps only: fade by falloff and strength inside the disc of radius r / sqrt 2. Off, the
        whole square is stamped at the stamp's own alpha. */
    bool bApplyFalloff = true;
};

namespace QK
{
/** The round brush at Position (mesh local space) for a stamp of Radius at Frame: the brush colour
    with alpha falloff x strength x its alpha inside the ball, 0 outside. */
ZV::Vector4f EvaluateBrushColor(const ZV::Vector3d& Position, const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params);
/** Params.Stamp at Position: sampled bilinearly on the square of half-side Radius / sqrt 2 in the
    frame's X and Y (image column 0 at x = -h, row 0 at y = -h), alpha 0 outside it. */
ZV::Vector4f SampleStampColor(const ZV::Vector3d& Position, const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params);

/** Paints one stamp (Params.Stamp, else the round brush) of Radius around the frame's origin (mesh local space). Texels that Filter (when set)
    refuses are left alone. Returns true when some pixel of Pixels (Width texels a row) changed;
    Tiles is flagged (255) for every painted texel, changed or not. Scratch holds the stamp's texel
    list between calls. */
bool PaintBrushStamp(const FQKSurfaceCache& Cache, ZV::unsafe_vector<ZV::Vector4f>& TexelColors,
                     ZV::TexelStampAccumulator& Accumulator, std::vector<FColor>& Pixels, int32 Width, ZV::ImageTileMask& Tiles,
                     const ZV::Frame3d& Frame, double Radius, const FQKBrushStampParams& Params, const std::function<bool(const FQKSurfaceTexel&)>& Filter,
                     ZV::unsafe_vector<std::int32_t>& Scratch);
} // namespace QK
