/*
 * Converts between RGB and HSV with hue in degrees. HSVToRGB confines its input before choosing
 * one of six 60-degree sectors, while RGBToHSV takes its input as given and derives hue from the
 * largest channel.
 */
#include "ZorvaneCore/HSVColor.h"

#include <algorithm>
#include <cmath>

namespace ZV
{
namespace
{
// Clamp that sends NaN to the lower bound, so no NaN reaches the sector switch.
float ClampOrLow(float v, float low, float high) { return !(v > low) ? low : (v > high ? high : v); }
} // namespace

Vector3f HSVToRGB(const Vector3f& hsv)
{
    float hue = hsv.x;
    // Wraps a single turn only: 800 becomes 440 and is then clamped to 360.
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    hue = ClampOrLow(hue, 0.0f, 360.0f);
    const float saturation = ClampOrLow(hsv.y, 0.0f, 1.0f);
    const float value = ClampOrLow(hsv.z, 0.0f, 1.0f);

    const float chroma = value * saturation;
    const float x = chroma * (1.0f - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1.0f));
    const float m = value - chroma;
    Vector3f rgb;
    // Hue 90 falls in sector 1 with x at half the chroma, so full saturation and value give (0.5,
    // 1, 0). Hue 360 takes the default with x = 0 and matches hue 0.
    switch (int(std::floor(hue / 60.0f)))
    {
    case 0: rgb = {chroma, x, 0.0f}; break;
    case 1: rgb = {x, chroma, 0.0f}; break;
    case 2: rgb = {0.0f, chroma, x}; break;
    case 3: rgb = {0.0f, x, chroma}; break;
    case 4: rgb = {x, 0.0f, chroma}; break;
    default: rgb = {chroma, 0.0f, x}; break;
    }
    return {ClampOrLow(rgb.x + m, 0.0f, 1.0f), ClampOrLow(rgb.y + m, 0.0f, 1.0f), ClampOrLow(rgb.z + m, 0.0f, 1.0f)};
}

Vector3f RGBToHSV(const Vector3f& rgb)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float value = std::max({r, g, b});
    const float chroma = value - std::min({r, g, b});
    // The tiny term keeps black from dividing 0 by 0.
    const float saturation = chroma / (value + 1e-20f);
    const float k = g >= b ? 0.0f : -1.0f;
    const float upper = std::max(g, b);
    const float lower = std::min(g, b);
    const float denominator = 6.0f * chroma + 1e-20f;
    // For (1, 0, 0.5), k is -1 and 0.5 / 6 - 1 is about -0.917, so hue is 330.
    const float hue = r >= upper ? std::fabs((upper - lower) / denominator + k) * 360.0f
                                 : std::fabs((r - lower) / denominator - 1.0f / 3.0f - k) * 360.0f;
    return {hue, saturation, value};
}

} // namespace ZV
