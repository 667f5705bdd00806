#pragma once

// Closing a hand-drawn 2D stroke into a loop. A stroke whose ends meet is a loop as it is; a stroke
// that crosses itself is cut back to the loop it encloses at its first crossing (the tails before
// and after the crossing are dropped). Anything else stays open, and the caller decides what an
// open stroke means.

#include "Math/Vector2D.h"

#include <vector>

namespace UE::Geometry
{
/** Closes Points in place as described above; true when it is a loop afterwards. Ends closer than
    EndTolerance count as meeting (the duplicate end point is dropped). Fewer than three points
    never form a loop. */
bool ClosePolylineLoop(std::vector<FVector2d>& Points, double EndTolerance);
} // namespace UE::Geometry
