// Triangulation of a simple 2D polygon with holes: each hole is joined to the outline by a bridge
// edge, then the single outline that results is split by ear clipping. The polygons may come in
// either winding; the triangles are wound as the Outer polygon was given.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <vector>

namespace UE::Geometry
{

/** Triangulates Outer minus Holes (each hole inside Outer, holes not overlapping each other).
    Triangle indices count Outer's points first, then each hole's in order. Returns false when
    some part could not be split into proper ears (degenerate or self-touching input); the
    triangles found are still written, and every point index is valid. */
bool TriangulatePolygonWithHoles(const std::vector<FVector2d>& Outer, const std::vector<std::vector<FVector2d>>& Holes,
                                 std::vector<FIndex3i>& TrianglesOut);

/** Twice the signed area of a closed point list: positive when counter-clockwise. */
double SignedDoubleArea(const std::vector<FVector2d>& Points);

/** Whether Point lies inside the closed point list (even-odd rule). */
bool IsPointInsidePolygon(const std::vector<FVector2d>& Polygon, const FVector2d& Point);

} // namespace UE::Geometry
