#pragma once

// The one triangle rasteriser of the infill picture and the compositing: pixel centres at +0.5
// inside the triangle's bounding box clamped to the image, barycentric coordinates accepted down to
// -1e-6 so that shared edges leave no gaps, and triangles of (near) zero area skipped.

#include "CoreMinimal.h"
#include "Image/Image.h"

#include <algorithm>
#include <cmath>

namespace QK::FeatureEraser::Detail
{
/** Calls Visit(x, y, b0, b1, b2) for every covered pixel of a W x H image. */
template <typename VisitType>
void RasterizeTriangle(const FVector2d& P0, const FVector2d& P1, const FVector2d& P2, int32 W, int32 H, VisitType&& Visit)
{
    const double Area2 = (P1.X - P0.X) * (P2.Y - P0.Y) - (P2.X - P0.X) * (P1.Y - P0.Y);
    if (!(std::abs(Area2) >= 1e-12))
        return;
    const double MinX = std::min({P0.X, P1.X, P2.X}), MaxX = std::max({P0.X, P1.X, P2.X});
    const double MinY = std::min({P0.Y, P1.Y, P2.Y}), MaxY = std::max({P0.Y, P1.Y, P2.Y});
    const int32 X0 = int32(std::clamp(std::floor(MinX), 0.0, double(W - 1)));
    const int32 X1 = int32(std::clamp(std::ceil(MaxX), 0.0, double(W - 1)));
    const int32 Y0 = int32(std::clamp(std::floor(MinY), 0.0, double(H - 1)));
    const int32 Y1 = int32(std::clamp(std::ceil(MaxY), 0.0, double(H - 1)));
    if (MaxX < 0 || MaxY < 0 || MinX > W || MinY > H)
        return;
    const double Inv = 1.0 / Area2;
    for (int32 Y = Y0; Y <= Y1; ++Y)
        for (int32 X = X0; X <= X1; ++X)
        {
            const double PX = X + 0.5, PY = Y + 0.5;
            const double B0 = ((P1.X - PX) * (P2.Y - PY) - (P2.X - PX) * (P1.Y - PY)) * Inv;
            const double B1 = ((P2.X - PX) * (P0.Y - PY) - (P0.X - PX) * (P2.Y - PY)) * Inv;
            const double B2 = 1.0 - B0 - B1;
            if (B0 >= -1e-6 && B1 >= -1e-6 && B2 >= -1e-6)
                Visit(X, Y, B0, B1, B2);
        }
}

inline FVector2d Mix(const FVector2f P[3], double B0, double B1, double B2)
{
    return FVector2d(P[0].X * B0 + P[1].X * B1 + P[2].X * B2, P[0].Y * B0 + P[1].Y * B1 + P[2].Y * B2);
}

inline FVector2d ToD(const FVector2f& P) { return FVector2d(P.X, P.Y); }

/** Bilinear sample of a BGRA8 image at normalised UV; false outside 0..1. */
bool SampleBilinear(const FImage& Image, const FVector2d& UV, uint8 Out[4]);

/** sRGB byte to linear, and linear (clamped to 0..1) to the nearest sRGB byte. */
float SRGBToLinear(uint8 Value);
uint8 LinearToSRGB(double Value);
} // namespace QK::FeatureEraser::Detail
