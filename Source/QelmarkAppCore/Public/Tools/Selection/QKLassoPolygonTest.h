#pragma once

// The screen-space geometry of the selection lasso: turning an open stroke into a polygon that
// covers one side of it, projecting world points into viewport pixels, and a point-in-polygon test
// fast enough to run for every vertex of a mesh with millions of them.

#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/IntPoint.h"
#include "ToolContextInterfaces.h"

#include <vector>

namespace QK
{
/** Extends an open stroke far beyond both ends and joins the extensions on one side of the stroke, so
    the closed polygon covers everything on that side. The side follows the stroke's direction: a
    stroke drawn left to right across the screen covers what lies below it, right to left what lies
    above; a curved stroke's signed area chooses. Needs two distinct end segments (two points). */
void ExtendOpenLassoStroke(std::vector<FVector2d>& Stroke);

/** World points to viewport pixels (origin top left), the inverse of the viewport's pixel rays. */
class FLassoPixelProjection
{
public:
    /** Without a viewport size the camera's half view width counts as 1 pixel. */
    FLassoPixelProjection(const FViewCameraState& Camera, const FIntPoint& ViewportSize);
    /** False for points behind a perspective camera. */
    bool Project(const FVector& WorldPoint, FVector2d& OutPixel) const;

private:
    FViewCameraState Camera;
    /** The camera's axes, taken from its orientation once rather than per point. */
    FVector Forward = FVector(1, 0, 0);
    FVector Right = FVector(0, 1, 0);
    FVector Up = FVector(0, 0, 1);
    double Width = 2;
    double Height = 2;
    double TanHalfFOV = 1;
};

/** Winding-number containment in a closed polygon (the last point joins the first). The polygon's
    edges are binned by rows, so each query only looks at the few edges crossing its row. Points
    inside loops wound either way count as inside. */
class FLassoPolygonTest
{
public:
    explicit FLassoPolygonTest(const std::vector<FVector2d>& Polygon);
    bool Contains(const FVector2d& Point) const;

private:
    struct FEdge
    {
        FVector2d A;
        FVector2d B;
    };
    std::vector<FEdge> Edges;
    std::vector<std::vector<int32>> Rows;
    /** The polygon's horizontal extent: most of a mesh's vertices lie beside the lasso, and a point
        beyond it has winding number zero. */
    double MinX = 0;
    double MaxX = 0;
    double MinY = 0;
    double RowHeight = 1;
};
} // namespace QK
