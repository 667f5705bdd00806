/*
 * Shifts the hue, saturation and value of a primary color by random amounts, converting from sRGB
 * to linear and back around the change.
 */
#include "ZorvaneGrid/ModelGridColorVariation.h"

#include "ZorvaneCore/HSVColor.h"
#include "ZorvaneCore/SRGBColor.h"

#include <algorithm>
#include <cmath>

namespace ZV
{

double ModelGridColorVariation::Draw(double range)
{
    if (Random == nullptr)
        return 0.0;
    const double u = double(std::uint32_t((*Random)()));
    // Spreads the 32-bit draw over -range to range: for range 10, a draw of 0 gives -10 and
    // 4294967295 gives 10.
    return u * range * 4.656612874161595e-10 - range;
}

void ModelGridColorVariation::GetColor(ModelGridColor& outColor, const ModelGridColor& primary, const ModelGridColor&,
                                       const Vector3i&)
{
    const Vector3f hsv = RGBToHSV(SRGBToLinear(primary.R, primary.G, primary.B));
    // Drawn in separate statements because argument evaluation order is unspecified, and a seeded
    // generator should repeat its colors.
    const double hueDraw = Draw(HueRange);
    const double saturationDraw = Draw(SaturationRange);
    const double valueDraw = Draw(ValueRange);
    const Vector3f varied(float(std::fmod(double(hsv.x) + hueDraw, 360.0)),
                          float(std::clamp(double(hsv.y) + saturationDraw, 0.0, 1.0)),
                          float(std::clamp(double(hsv.z) + valueDraw, 0.0, 1.0)));
    const std::array<std::uint8_t, 3> bytes = LinearToSRGB8(HSVToRGB(varied));
    outColor = {bytes[0], bytes[1], bytes[2], 255};
}

} // namespace ZV
