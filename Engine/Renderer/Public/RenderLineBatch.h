#pragma once

// FRenderLineBatch: lines and points that tools and gizmos add each frame, drawn after the scene
// with a thickness in pixels. Depth priority 0 is depth tested with the scene; higher priorities draw
// over it. The batch keeps its storage between frames, so a steady frame allocates nothing.

#include "CoreMinimal.h"

struct FBatchedLine
{
    FVector3f Start;
    FVector3f End;
    FColor Color;
    float Thickness = 1.0f;
    uint8 DepthPriority = 0;
};

struct FBatchedPoint
{
    FVector3f Position;
    FColor Color;
    float Size = 4.0f;
    uint8 DepthPriority = 0;
};

class FRenderLineBatch
{
public:
    void DrawLine(const FVector& Start, const FVector& End, const FColor& Color, uint8 DepthPriority = 0,
                  float Thickness = 1.0f);
    void DrawPoint(const FVector& Position, const FColor& Color, float Size, uint8 DepthPriority = 0);
    /** Empties the batch, keeping its storage. */
    void Clear();

    const std::vector<FBatchedLine>& GetLines() const { return Lines; }
    const std::vector<FBatchedPoint>& GetPoints() const { return Points; }

private:
    std::vector<FBatchedLine> Lines;
    std::vector<FBatchedPoint> Points;
};
