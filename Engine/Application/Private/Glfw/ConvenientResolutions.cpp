/*
 * Filters a list of mode sizes down to the positive ones that fit the work area, then sorts them
 * and drops repeats.
 */
#include "Glfw/ConvenientResolutions.h"

#include <algorithm>

std::vector<FIntPoint> SelectConvenientWindowedResolutions(const std::vector<FIntPoint>& ModeSizes, FIntPoint WorkAreaSize)
{
    std::vector<FIntPoint> Result;
    Result.reserve(ModeSizes.size());
    for (const FIntPoint& Size : ModeSizes)
    {
        if (Size.X > 0 && Size.Y > 0 && Size.X <= WorkAreaSize.X && Size.Y <= WorkAreaSize.Y)
        {
            Result.push_back(Size);
        }
    }
    const auto Less = [](const FIntPoint& A, const FIntPoint& B) { return A.X != B.X ? A.X < B.X : A.Y < B.Y; };
    std::sort(Result.begin(), Result.end(), Less);
    // std::unique only removes equal neighbours, so the sort has to come first.
    Result.erase(std::unique(Result.begin(), Result.end()), Result.end());
    return Result;
}
