#pragma once

// Point samples of RGBA8 images for the texture tools.

#include "CoreTypes.h"
#include "Math/Vector2D.h"

/** Samples a Width x Height image of 32-bit RGBA8 pixels (red in the lowest byte, row after row) at
    UV in [0, 1] x [0, 1]: the pixel under UV when bNearest (u = 1 or v = 1 take the last column or
    row), else the bilinear blend of the four nearest pixels. Returns false with OutColor opaque black
    (0xFF000000) for a coordinate outside the range or not a number, or an empty or null image. */
bool SampleImageRGBA8(const uint32* Pixels, int32 Width, int32 Height, const FVector2d& UV, uint32& OutColor, bool bNearest);
