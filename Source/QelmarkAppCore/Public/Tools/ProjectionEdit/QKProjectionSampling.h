#pragma once

// The two bilinear samplers of the projection edit tool over 8-bit BGRA pixels with sRGB gamma:
// one reads a placed rectangle of an image (the content area of a capture) as a linear colour, the
// other reads a whole texture and answers an 8-bit sRGB colour. Both place pixel centres at
// (i + 0.5) / size and clamp every neighbour index to the area read, so no read leaves it.

#include "CoreMinimal.h"

namespace QK
{
/** The linear colour at normalised (U, V) of the Width x Height rectangle at (OffsetX, OffsetY) of
    an image with RowLength pixels a row; red, green and blue decoded from sRGB, alpha / 255.
    Transparent black for an empty rectangle. The caller guarantees the rectangle lies in the image. */
FLinearColor SampleImageRectBilinear(const uint8* BGRA, int32 RowLength, int32 OffsetX, int32 OffsetY, int32 Width,
                                     int32 Height, float U, float V);
/** The colour at normalised (U, V) of a Width x Height texture, blended in linear light and encoded
    back to sRGB (alpha rounded from x 255). Transparent black for an empty texture. */
FColor SampleTextureBilinearSRGB(const uint8* BGRA, int32 Width, int32 Height, float U, float V);
} // namespace QK
