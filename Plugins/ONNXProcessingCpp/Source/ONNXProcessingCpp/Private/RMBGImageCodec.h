#pragma once

// The RMBG-1.4 model's image codec: an image in, stretched to the model's 1024 x 1024 and laid out
// as three float planes (R, G, B, each byte / 255 - 0.5); the model's foreground plane back out,
// clamped to 0..1, stretched to the image's size and set as the alpha of the image's own colours.

#include "Image/Image.h"

#include <vector>

namespace RMBG
{
inline constexpr int32 ModelSize = 1024;
inline constexpr int64 PlanePixels = int64(ModelSize) * ModelSize;

/** Fills Input (3 planes of PlanePixels); false when the image cannot be converted. */
bool Preprocess(const FImage& Image, std::vector<float>& Input);
/** The input's colours (8-bit BGRA, sRGB, its own size) with the mask as alpha; false on failure. */
bool Postprocess(const FImage& Image, const std::vector<float>& Output, FImage& Result);
} // namespace RMBG
