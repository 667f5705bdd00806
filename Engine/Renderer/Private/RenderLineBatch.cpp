/*
 * Collects lines and points until the renderer has drawn them and calls Clear, narrowing positions
 * to float.
 */
#include "RenderLineBatch.h"

#include <algorithm>

void FRenderLineBatch::DrawLine(const FVector& Start, const FVector& End, const FColor& Color, uint8 DepthPriority,
                                float Thickness)
{
    // Thickness is held between 0.5 and 64, so zero or negative values still give a line.
    Lines.push_back({FVector3f(Start), FVector3f(End), Color, std::clamp(Thickness, 0.5f, 64.0f), DepthPriority});
}

void FRenderLineBatch::DrawPoint(const FVector& Position, const FColor& Color, float Size, uint8 DepthPriority)
{
    Points.push_back({FVector3f(Position), Color, std::clamp(Size, 1.0f, 128.0f), DepthPriority});
}

void FRenderLineBatch::Clear()
{
    Lines.clear();
    Points.clear();
}
