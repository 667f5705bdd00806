#pragma once

#include "ZorvaneCore/ImageFormat.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector4.h"

#include <cstdint>

namespace ZV
{

// Float RGBA image; pixel (x, y) is Pixels[x + y * Width].
struct Image4f
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    unsafe_vector<Vector4f> Pixels;
    EImageFormat SourceFormat = EImageFormat::RGBA32F;

    // Sizes the image for pixels of `format` (contents left to the caller). Returns 3 for a width or
    // height below 1, 2 when `format` cannot become 4 x 32-bit float (nothing changes on either),
    // else 0, or 1 when the pixels need a conversion.
    int Initialize(std::int32_t width, std::int32_t height, EImageFormat format);
};

} // namespace ZV
