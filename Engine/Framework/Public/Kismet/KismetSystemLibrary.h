#pragma once

// System queries that scripts and application code ask of the platform.

#include "CoreMinimal.h"

#include <functional>
#include <vector>

class UKismetSystemLibrary
{
public:
    /** Windowed resolutions that fit the desktop, smallest first; empty without a display. */
    static bool GetConvenientWindowedResolutions(std::vector<FIntPoint>& OutResolutions);
    /** The application's window layer answers the query above (none when headless). */
    static std::function<std::vector<FIntPoint>()> ConvenientWindowedResolutionsProvider;
};
