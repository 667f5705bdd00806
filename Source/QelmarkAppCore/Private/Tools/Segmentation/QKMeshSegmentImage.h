#pragma once

// The image step shared by the segmentation tool's one-shot captures and stream frames.

#include "CoreMinimal.h"
#include "Image/Image.h"

#include <vector>

namespace QK
{
/** Writes into Out (Size, opaque BGRA8, sRGB) the block of Pixels that starts at Origin and spans
    Size × Factor: copied for Factor 1, else each output pixel the truncated mean of blue, green and
    red over its Factor × Factor block. Pixels holds rows of RowWidth pixels and must contain the
    whole block; the caller checks that. */
void DownsampleSegmentImage(const std::vector<FColor>& Pixels, int32 RowWidth, FIntPoint Origin, int32 Factor, FIntPoint Size,
                            FImage& Out);
} // namespace QK
