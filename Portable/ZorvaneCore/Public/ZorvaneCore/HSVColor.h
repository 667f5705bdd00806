#pragma once

#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// RGB of (hue in degrees, saturation, value). A hue above 360 is reduced by 360 and a negative one
// raised by 360 (once), then clamped to [0, 360]; saturation, value and the result are clamped to [0, 1].
Vector3f HSVToRGB(const Vector3f& hsv);

// (hue in degrees, saturation, value) of an RGB colour; ties of hue go to red and grey gets hue 0.
Vector3f RGBToHSV(const Vector3f& rgb);

} // namespace ZV
