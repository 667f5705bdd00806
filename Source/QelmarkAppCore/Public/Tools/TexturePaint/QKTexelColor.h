#pragma once

// Colours of the texture-painting tools: the conversion between linear colours and the 8-bit BGRA
// texels of a working texture (sRGB transfer function of IEC 61966-2-1 on red, green and blue when
// the texture is sRGB; alpha always linear), the channel filter of a stroke, and texel change lists,
// the payload of the texture undo records.

#include "CoreMinimal.h"
#include "ZorvaneCore/Vector4.h"

#include <span>
#include <vector>

class FQKPaintSurface;

/** The channels a stroke may change. */
struct FModelingToolsColorChannelFilter
{
    bool bRed = true;
    bool bGreen = true;
    bool bBlue = true;
    bool bAlpha = true;

    bool operator==(const FModelingToolsColorChannelFilter&) const = default;
    /** 1 for each enabled channel, else 0 (red, green, blue, alpha). */
    ZV::Vector4f AsMask() const;
};

/** One texel of a change list: an index (into a surface cache's texels or a pixel buffer, as the
    list's owner defines) and its linear colour before and after. */
struct FQKTexelColorChange
{
    int32 TexelIndex = -1;
    FLinearColor Before;
    FLinearColor After;
};

namespace QK
{
/** The texel of a linear colour: channels clamped to [0, 1]; red, green, blue sRGB-encoded when
    bSRGB; each rounded to the nearest byte. */
FColor LinearToTexelColor(const FLinearColor& Color, bool bSRGB);
FColor LinearToTexelColor(const ZV::Vector4f& Color, bool bSRGB);
/** The inverse: red, green, blue decoded by table when bSRGB, else / 255; alpha / 255. */
FLinearColor TexelToLinearColor(const FColor& Texel, bool bSRGB);
ZV::Vector4f TexelToLinearVector(const FColor& Texel, bool bSRGB);

inline ZV::Vector4f ToVector(const FLinearColor& Color) { return {Color.R, Color.G, Color.B, Color.A}; }
inline FLinearColor ToLinearColor(const ZV::Vector4f& Color) { return {Color.x, Color.y, Color.z, Color.w}; }

void AddTexelChange(std::vector<FQKTexelColorChange>& List, int32 TexelIndex, const FLinearColor& Before,
                    const FLinearColor& After);
/** Writes Before (bUseBefore) or After of every change into the surface's texel colours and, as
    texels, into Pixels (Width texels a row). Nothing without the surface's cache and colours or with
    an empty list; indices outside the cache or the buffer are skipped. Uploads nothing. */
void WriteTexelColorsToPixels(std::span<const FQKTexelColorChange> Changes, const FQKPaintSurface& Surface,
                              std::vector<FColor>& Pixels, int32 Width, bool bSRGB, bool bUseBefore);
} // namespace QK
