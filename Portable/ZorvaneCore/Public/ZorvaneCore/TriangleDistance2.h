#pragma once

#include "ZorvaneCore/Vector2.h"

namespace ZV
{

// Signed distance from `point` to the 2D triangle triangle[0..2]: negative strictly inside, positive
// outside or on the boundary (0 with sign +1 on an edge or vertex). outEdge receives the nearest edge
// (0: corner 0 to 1, 1: corner 1 to 2, 2: corner 2 to 0; the lower index wins ties) and outEdgeParameter
// the position of the nearest point along it, 0 at its start and 1 at its end.
double PointTriangleSignedDistance2(const Vector2d triangle[3], const Vector2d& point, int& outEdge, double& outEdgeParameter);

} // namespace ZV
