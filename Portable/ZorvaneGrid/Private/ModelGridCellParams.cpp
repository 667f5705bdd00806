/*
 * Maps small integer indices to size and offset fractions, either in even steps or in steps that
 * also hit thirds.
 */
#include "ZorvaneGrid/ModelGridCellParams.h"

namespace ZV::ModelGridCellParams
{

namespace
{
constexpr double ThirdsSizeFractions[16] = {0.0125,     0.025,      1.0 / 12.0, 1.0 / 6.0, 0.25,        1.0 / 3.0, 5.0 / 12.0, 0.5,
                                            7.0 / 12.0, 2.0 / 3.0,  0.75,       5.0 / 6.0, 11.0 / 12.0, 0.975,     0.9875,     1.0};
}

double GetSizeFraction(int sizeIndex, ModelGridDimensionType type)
{
    const int n = sizeIndex & 0xF;
    return type == ModelGridDimensionType::Thirds ? ThirdsSizeFractions[n] : double(n + 1) / 16.0;
}

double GetOffsetFraction(int offsetIndex, ModelGridDimensionType type)
{
    // In thirds mode indices 25 to 31 would pass 1, so they are capped: 30 / 24 = 1.25 becomes 1.
    const double fraction = double(offsetIndex & 0x1F) / (type == ModelGridDimensionType::Thirds ? 24.0 : 32.0);
    return fraction > 1.0 ? 1.0 : fraction;
}

} // namespace ZV::ModelGridCellParams
