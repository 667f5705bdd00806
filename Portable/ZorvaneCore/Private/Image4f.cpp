/*
 * Sizes a pixel array once the dimensions and source format pass; codes 3 and 2 return before any
 * member changes.
 */
#include "ZorvaneCore/Image4f.h"

namespace ZV
{

int Image4f::Initialize(std::int32_t width, std::int32_t height, EImageFormat format)
{
    if (width < 1 || height < 1)
        return 3;
    const int check = CheckImageFormat(format, 4, 32, true);
    if (check == 2)
        return 2;
    Width = width;
    Height = height;
    Pixels.resize(std::size_t(width) * std::size_t(height));
    SourceFormat = format;
    return check;
}

} // namespace ZV
