#pragma once

#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <random>

namespace ZV
{

// Varies a colour at random in HSV space, so that painted or added cells do not look flat.
class ModelGridColorVariation
{
public:
    double ValueRange = 0.0;
    double SaturationRange = 0.0;
    double HueRange = 0.0;  // degrees
    std::mt19937* Random = nullptr;  // not owned; with none every draw is 0

    virtual ~ModelGridColorVariation() = default;

    // Writes the primary colour moved by uniform draws in [-range, +range] of hue, saturation and
    // value (drawn in that order), computed in linear RGB. Alpha becomes 255; the secondary colour
    // and the key are not used by this variation.
    virtual void GetColor(ModelGridColor& outColor, const ModelGridColor& primary, const ModelGridColor& secondary,
                          const Vector3i& key);

protected:
    // u * range * 2^-31 - range for the next 32-bit output u of the engine.
    double Draw(double range);
};

} // namespace ZV
