#pragma once

#include "ZorvaneCore/Vector4.h"

#include <cstdint>

namespace ZV
{

// What one stroke did to one painted element (a pixel y * width + x, or a texel sample index): its
// colour before the stroke and the stamp colour accumulated over the stroke.
struct StampChangeRecord
{
    std::int32_t ElementIndex = -1;
    Vector4f BaseColor;
    Vector4f StampColor;
};

} // namespace ZV
