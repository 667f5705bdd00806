#pragma once

// Which of a monitor's video-mode sizes make convenient windowed resolutions.

#include "CoreMinimal.h"

#include <vector>

/** The distinct sizes of ModeSizes that fit inside WorkAreaSize (both sides), smallest width first,
    then smallest height. */
std::vector<FIntPoint> SelectConvenientWindowedResolutions(const std::vector<FIntPoint>& ModeSizes, FIntPoint WorkAreaSize);
