// The image codec of the background-removal model.

#include "RMBGImageCodec.h"

#include <algorithm>
#include <cmath>

namespace RMBG
{
// The aspect ratio is not kept: the whole image is stretched to the square, and Postprocess
// stretches the mask back the same way.
bool Preprocess(const FImage& Image, std::vector<float>& Input)
{
    FImage Resized;
    if (!Image.ResizeTo(Resized, ModelSize, ModelSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
        return false;
    Input.assign(size_t(PlanePixels) * 3, 0.0f);
    const float Scale = 1.0f / 255.0f;
    const uint8* Pixels = Resized.RawData.data();
    for (int64 I = 0; I < PlanePixels; ++I)
    {
        // The pixel bytes lie in the order B, G, R, A, so offset 2 fills the first plane; red 102
        // becomes 102 / 255 - 0.5 = -0.1.
        Input[I] = Pixels[I * 4 + 2] * Scale - 0.5f;
        Input[PlanePixels + I] = Pixels[I * 4 + 1] * Scale - 0.5f;
        Input[2 * PlanePixels + I] = Pixels[I * 4 + 0] * Scale - 0.5f;
    }
    return true;
}

bool Postprocess(const FImage& Image, const std::vector<float>& Output, FImage& Result)
{
    // A longer output is accepted, and only its first PlanePixels values are read.
    if (int64(Output.size()) < PlanePixels)
        return false;
    FImage Mask(ModelSize, ModelSize, ERawImageFormat::G8, EGammaSpace::Linear);
    for (int64 I = 0; I < PlanePixels; ++I)
    {
        // NaN fails both comparisons of clamp's ordering; treat it as background.
        const float Value = std::isnan(Output[I]) ? 0.0f : std::clamp(Output[I], 0.0f, 1.0f);
        // Adding 0.5 before the floor rounds to the nearest byte: 0.35 * 255 = 89.25 gives 89, and
        // 1.0 gives 255.
        Mask.RawData[I] = uint8(std::floor(Value * 255.0f + 0.5f));
    }
    FImage Alpha, Colours;
    if (!Mask.ResizeTo(Alpha, Image.SizeX, Image.SizeY, ERawImageFormat::G8, EGammaSpace::Linear) ||
        !Image.CopyTo(Colours, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
        return false;
    const int64 Pixels = Colours.GetNumPixels();
    for (int64 I = 0; I < Pixels; ++I)
        Colours.RawData[I * 4 + 3] = Alpha.RawData[I];
    // Result is assigned only here, so a failure leaves it untouched.
    Result = std::move(Colours);
    return true;
}
} // namespace RMBG
