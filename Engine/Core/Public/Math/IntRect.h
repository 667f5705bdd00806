// FIntRect: a pixel rectangle from Min (inclusive) to Max (exclusive).
#pragma once

#include "Math/IntPoint.h"

struct FIntRect
{
    FIntPoint Min;
    FIntPoint Max;

    constexpr FIntRect() = default;
    constexpr FIntRect(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) : Min(X0, Y0), Max(X1, Y1) {}
    constexpr FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}

    constexpr int32_t Width() const { return Max.X - Min.X; }
    constexpr int32_t Height() const { return Max.Y - Min.Y; }
    constexpr int64_t Area() const { return int64_t(Width()) * Height(); }
    constexpr FIntPoint Size() const { return {Width(), Height()}; }
    constexpr bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    // Half-open containment: Min is inside, Max is not.
    constexpr bool Contains(FIntPoint P) const { return P.X >= Min.X && P.X < Max.X && P.Y >= Min.Y && P.Y < Max.Y; }
    // The overlap of two rectangles; empty (Min == Max) when they do not overlap.
    FIntRect Intersect(const FIntRect& O) const
    {
        FIntRect R(Min.ComponentMax(O.Min), Max.ComponentMin(O.Max));
        if (R.IsEmpty()) R.Max = R.Min;
        return R;
    }
    void Clip(const FIntRect& O) { *this = Intersect(O); }
    constexpr bool operator==(const FIntRect& O) const { return Min == O.Min && Max == O.Max; }
    constexpr bool operator!=(const FIntRect& O) const { return !(*this == O); }
};
