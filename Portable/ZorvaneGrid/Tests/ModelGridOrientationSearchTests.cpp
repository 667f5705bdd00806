/*
 * Checks the searches that turn wanted directions in grid space into a cell direction and
 * rotation. Each table row holds input vectors and the expected enum numbers; the search writes
 * its answer through reference arguments. Most answers can be worked out by hand from where an
 * orientation carries the local axes: the search has to carry a local axis or diagonal onto the
 * wanted vector.
 */
#include "ZorvaneGrid/ModelGridOrientationSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZV
{
namespace
{

struct Orientation
{
    int Direction;
    int Rotation;
};

TEST(ModelGridOrientationSearch, ForAxes)
{
    struct Case
    {
        Vector3d Up, Second;
        Orientation Expected;
    };
    // Up is the wanted image of local +Z and Second that of local +Y. For example (2, 1) carries
    // +Z to +Y and +Y to -X. The row with equal axes fits no orientation and expects (0, 0).
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0}}, {{1, 0, 0}, {0, 1, 0}, {2, 0}},  {{0, 1, 0}, {-1, 0, 0}, {2, 1}},
        {{1, 0, 0}, {1, 0, 0}, {0, 0}}, {{0, 0, -1}, {-1, 0, 0}, {5, 3}}, {{0, -1, 0}, {0, 0, 1}, {4, 0}},
    };
    for (const Case& c : cases)
    {
        ModelGridAxisDirection direction = ModelGridAxisDirection::MinusZ;
        ModelGridAxisRotation rotation = ModelGridAxisRotation::TwoSeventy;
        FindCellOrientationForAxes(c.Up, c.Second, direction, rotation);
        EXPECT_EQ(int(direction), c.Expected.Direction) << c.Up.x << c.Up.y << c.Up.z;
        EXPECT_EQ(int(rotation), c.Expected.Rotation) << c.Up.x << c.Up.y << c.Up.z;
    }
}

TEST(ModelGridOrientationSearch, ForAxisAndDiagonal)
{
    ModelGridAxisDirection direction = ModelGridAxisDirection::MinusZ;
    FindCellDirectionForAxis(Vector3d(1, 0, 0), direction);
    EXPECT_EQ(direction, ModelGridAxisDirection::PlusX);
    FindCellDirectionForAxis(Vector3d(0, 0, -1), direction);
    EXPECT_EQ(direction, ModelGridAxisDirection::MinusZ);
    // An axis between two grid axes matches no direction and gives PlusZ, replacing the MinusZ
    // left by the previous call.
    FindCellDirectionForAxis(Vector3d(0.7, 0.7, 0), direction);
    EXPECT_EQ(direction, ModelGridAxisDirection::PlusZ);

    struct Case
    {
        Vector3d Diagonal;
        Orientation Expected;
    };
    const double s = 1.0 / std::sqrt(3.0);
    // The local diagonal (1, 1, 1) must land on the given one: (0, 1) sends it to (-1, 1, 1). A
    // vector that is no diagonal, such as (1, 0, 0), gives (0, 0).
    for (const Case c : {Case{{-s, s, s}, {0, 1}}, Case{{s, s, s}, {0, 0}}, Case{{1, 0, 0}, {0, 0}}, Case{{s, s, -s}, {1, 0}}})
    {
        ModelGridAxisDirection d = ModelGridAxisDirection::MinusZ;
        ModelGridAxisRotation r = ModelGridAxisRotation::TwoSeventy;
        FindCellOrientationForDiagonal(c.Diagonal, d, r);
        EXPECT_EQ(int(d), c.Expected.Direction) << c.Diagonal.x << " " << c.Diagonal.y << " " << c.Diagonal.z;
        EXPECT_EQ(int(r), c.Expected.Rotation) << c.Diagonal.x << " " << c.Diagonal.y << " " << c.Diagonal.z;
    }
}

TEST(ModelGridOrientationSearch, SlopesTurnTowardTheViewer)
{
    struct Case
    {
        EModelGridCellType Type;
        Vector3d Up, View;
        uint8_t Start, Expected;
    };
    // The expected orientation carries local -Y onto View while +Z stays on Up. Starting from
    // 0xE7, the top three bits survive and direction 7 is replaced, giving 0xE8.
    const Case cases[] = {
        {EModelGridCellType::Ramp, {0, 0, 1}, {0, -1, 0}, 0x00, PackCellOrientation(ModelGridAxisDirection::PlusZ, ModelGridAxisRotation::Zero)},
        {EModelGridCellType::Ramp, {0, 0, 1}, {1, 0, 0}, 0x00, PackCellOrientation(ModelGridAxisDirection::PlusZ, ModelGridAxisRotation::Ninety)},
        {EModelGridCellType::Ramp, {0, 0, 1}, {1, 0, 0}, 0xE7, uint8_t(0xE0 | PackCellOrientation(ModelGridAxisDirection::PlusZ, ModelGridAxisRotation::Ninety))},
        {EModelGridCellType::Ramp, {0, 0, -1}, {0, 1, 0}, 0x00, PackCellOrientation(ModelGridAxisDirection::MinusZ, ModelGridAxisRotation::Zero)},
        {EModelGridCellType::Filled, {0, 0, 1}, {1, 0, 0}, 0x1B, 0x1B},  // not a shaped type: unchanged
    };
    for (const Case& c : cases)
    {
        uint8_t packed = c.Start;
        FindCellOrientationFacingView(c.Type, c.Up, c.View, packed);
        EXPECT_EQ(packed, c.Expected) << int(c.Type) << " view " << c.View.x << " " << c.View.y << " " << c.View.z;
    }
}

} // namespace
} // namespace ZV
