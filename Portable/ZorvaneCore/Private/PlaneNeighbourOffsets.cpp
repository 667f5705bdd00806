/*
 * Gives the eight neighbour steps inside the grid plane perpendicular to an axis, the four edge
 * neighbours before the four diagonals.
 */
#include "ZorvaneCore/PlaneNeighbourOffsets.h"

namespace ZV
{

const std::array<Vector3i, 8>& GetPlaneNeighbourOffsets(int axis)
{
    static const std::array<Vector3i, 8> offsets[3] = {
        {{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}}},
        {{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}},
        {{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}},
    };
    // An axis out of range is clamped, so -1 selects the x table.
    const int clamped = axis < 0 ? 0 : (axis > 2 ? 2 : axis);
    return offsets[clamped];
}

} // namespace ZV
