/*
 * Computes the tangent of half the horizontal field of view.
 */
#include "ToolContextInterfaces.h"

#include <cmath>

double FViewCameraState::GetFOVAngleNormalizationFactor() const
{
    // For 90 degrees this is tan(45 degrees) = 1.
    return std::tan(FMath::DegreesToRadians(HorizontalFOVDegrees) * 0.5);
}
