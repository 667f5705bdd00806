/*
 * Checks that each axis selects the eight neighbour offsets lying in the plane across it, and that
 * an axis outside 0 to 2 uses the nearest valid one.
 */
#include "ZorvaneCore/PlaneNeighbourOffsets.h"

#include <gtest/gtest.h>

namespace
{

TEST(PlaneNeighbourOffsetsTest, RowsAndAxisClamping)
{
    using Row = std::array<ZV::Vector3i, 8>;
    // The order within a row is fixed: four side neighbours first, then four diagonals.
    const Row yz = {{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}}};
    const Row xz = {{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}};
    const Row xy = {{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
    const std::pair<int, const Row*> cases[] = {{0, &yz}, {1, &xz}, {2, &xy}, {-4, &yz}, {3, &xy}, {7, &xy}};
    for (const auto& [axis, row] : cases)
        EXPECT_EQ(ZV::GetPlaneNeighbourOffsets(axis), *row) << "axis " << axis;
}

} // namespace
