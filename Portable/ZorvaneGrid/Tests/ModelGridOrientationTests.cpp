/*
 * Pins down how a packed orientation maps to a rotation and how cells are turned in quarter steps.
 * The table of rows is the reference: the quaternion tests compare against it directly, and the
 * composition test multiplies a quarter turn onto each row and expects the turned cell to match.
 * The remaining tests cover spare bits, unnamed direction values, swapped extents, and which cell
 * types and axes may be turned. Cells are built with some low data bits set, so that a turn that
 * disturbs them is noticed.
 */
#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridOrientation.h"

#include <gtest/gtest.h>

#include <set>

using namespace ZV;

namespace
{
constexpr double H = 0.70710678118654752;

// The rotation number is a turn about grid Z applied after the direction. From (2, 0) to (2, 1),
// local +Z moves from +X to +Y, while local +X stays on -Z because it lies along the turning axis.
struct OrientationRow
{
    int Direction;
    int Rotation;
    Vector3d LocalX, LocalY, LocalZ;  // images of the local axes in grid axes
    // Components run x, y, z, w, so the identity is {0, 0, 0, 1}. The sign is part of the
    // expectation: a negated quaternion describes the same rotation but would fail the component
    // checks.
    Quaterniond Rotation4;
};

// Stored grids rely on this table: it must never change.
const OrientationRow Rows[] = {
    {0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0, 1}},
    {0, 1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, H, H}},
    {0, 2, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1, 0}},
    {0, 3, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, H, -H}},
    {1, 0, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {-H, 0, 0, H}},
    {1, 1, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {-0.5, -0.5, 0.5, 0.5}},
    {1, 2, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {0, -H, H, 0}},
    {1, 3, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0.5, -0.5, 0.5, -0.5}},
    {2, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, H, 0, H}},
    {2, 1, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {-0.5, 0.5, 0.5, 0.5}},
    {2, 2, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {-H, 0, H, 0}},
    {2, 3, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {-0.5, -0.5, 0.5, -0.5}},
    {3, 0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, -H, 0, H}},
    {3, 1, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0.5, -0.5, 0.5, 0.5}},
    {3, 2, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {H, 0, H, 0}},
    {3, 3, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 0.5, -0.5}},
    {4, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {H, 0, 0, H}},
    {4, 1, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0.5, 0.5, 0.5, 0.5}},
    {4, 2, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, H, H, 0}},
    {4, 3, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {-0.5, 0.5, 0.5, -0.5}},
    {5, 0, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0, 0}},
    {5, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {-H, -H, 0, 0}},
    {5, 2, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0, 0}},
    {5, 3, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {H, -H, 0, 0}},
};

uint8_t Packed(int direction, int rotation)
{
    return PackCellOrientation(static_cast<ModelGridAxisDirection>(direction), static_cast<ModelGridAxisRotation>(rotation));
}

// The tolerance absorbs rounding from the quaternion product, so that images such as (0, 1, 0)
// need not come out exact. The what, d and r arguments only label a failure.
void ExpectNear(const Vector3d& actual, const Vector3d& expected, const char* what, int d, int r)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what << " of (" << d << ", " << r << ")";
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what << " of (" << d << ", " << r << ")";
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what << " of (" << d << ", " << r << ")";
}

ModelGridCell ShapedCell(EModelGridCellType type, int direction, int rotation)
{
    // Sets bits 0 and 2 below the orientation, so a cell whose turn rewrites the whole data word
    // can be told from one where only the orientation changed.
    ModelGridCell cell = ModelGridCell::MakeDefault(type);
    cell.CellData = ModelGridCellParams::WithOrientation(cell.CellData | 0x5, static_cast<ModelGridAxisDirection>(direction),
                                                         static_cast<ModelGridAxisRotation>(rotation));
    return cell;
}

// Returns plain ints so that a result can be compared with a table row's numbers through
// std::make_pair.
std::pair<int, int> OrientationOf(const ModelGridCell& cell)
{
    return {int(ModelGridCellParams::GetDirection(cell.CellData)), int(ModelGridCellParams::GetRotation(cell.CellData))};
}
} // namespace

TEST(ModelGridOrientation, AllTwentyFourOrientationsMatchTheTable)
{
    for (const OrientationRow& row : Rows)
    {
        const Quaterniond q = GetCellOrientationQuaternion(Packed(row.Direction, row.Rotation));
        EXPECT_NEAR(q.x, row.Rotation4.x, 1e-8) << row.Direction << ", " << row.Rotation;
        EXPECT_NEAR(q.y, row.Rotation4.y, 1e-8) << row.Direction << ", " << row.Rotation;
        EXPECT_NEAR(q.z, row.Rotation4.z, 1e-8) << row.Direction << ", " << row.Rotation;
        EXPECT_NEAR(q.w, row.Rotation4.w, 1e-8) << row.Direction << ", " << row.Rotation;
        // The axis images are checked apart from the quaternion components, which ties the sign
        // and handedness convention of Rotate to the table as well.
        ExpectNear(q.Rotate({1, 0, 0}), row.LocalX, "+X", row.Direction, row.Rotation);
        ExpectNear(q.Rotate({0, 1, 0}), row.LocalY, "+Y", row.Direction, row.Rotation);
        ExpectNear(q.Rotate({0, 0, 1}), row.LocalZ, "+Z", row.Direction, row.Rotation);
    }
}

TEST(ModelGridOrientation, OrientationsAreDistinctAndPackedBitsAreIgnored)
{
    std::set<std::pair<long, long>> images;
    for (const OrientationRow& row : Rows)
    {
        const Quaterniond q = GetCellOrientationQuaternion(Packed(row.Direction, row.Rotation));
        const Vector3d x = q.Rotate({1, 0, 0}), y = q.Rotate({0, 1, 0});
        // Each image is a signed unit axis, so after rounding x + 3y + 9z gives it a number of its
        // own: ±1, ±3 or ±9. Orientation (1, 1) sends +X to +Y and +Y to -Z, giving the pair (3,
        // -9). Two images are enough, since the third axis follows from them.
        images.insert({std::lround(x.x) + 3 * std::lround(x.y) + 9 * std::lround(x.z), std::lround(y.x) + 3 * std::lround(y.y) + 9 * std::lround(y.z)});
        // Bits 5 to 7 lie above the direction and rotation fields. Setting them must give exactly
        // the same quaternion, not merely a close one.
        EXPECT_EQ(GetCellOrientationQuaternion(Packed(row.Direction, row.Rotation) | 0xE0), q);
    }
    EXPECT_EQ(images.size(), 24u);
}

TEST(ModelGridOrientation, DirectionsSixAndSevenReadAsPlusZ)
{
    // Three bits can hold 6 and 7, but the table's directions end at 5. The rotation still counts:
    // direction 6 with rotation 2 packs to 22 and must read like (0, 2), which packs to 16.
    for (uint8_t direction : {6, 7})
        for (int rotation = 0; rotation < 4; ++rotation)
            EXPECT_EQ(GetCellOrientationQuaternion(uint8_t(direction | rotation << 3)), GetCellOrientationQuaternion(Packed(0, rotation)));
}

TEST(ModelGridOrientation, LocalExtentsSwapAxesWithTheOrientation)
{
    // The input is measured along the grid axes and the result along the local ones. Local X lies
    // along grid Z and takes 3, local Y along grid X takes 1, and local Z along grid Y takes 2;
    // the signs of the axes do not matter for lengths.
    const Vector3d e = ModelGridCell::GetLocalExtents({1, 2, 3}, ModelGridAxisDirection::PlusX, ModelGridAxisRotation::Ninety);
    // (PlusX, Ninety): local +X -> -Z, local +Y -> -X, local +Z -> +Y.
    EXPECT_NEAR(e.x, 3, 1e-12);
    EXPECT_NEAR(e.y, 1, 1e-12);
    EXPECT_NEAR(e.z, 2, 1e-12);
}

TEST(ModelGridOrientation, RotateAboutZByQuarterTurns)
{
    ModelGridCell cell = ShapedCell(EModelGridCellType::Ramp, 0, 0);
    // Axis 2 is Z and the last argument counts quarter turns, so direction 0 keeps its number and
    // only the rotation steps from 0 to 1.
    ASSERT_TRUE(ModelGridCell::RotateOrientation(cell, 2, 1));
    EXPECT_EQ(OrientationOf(cell), std::make_pair(0, 1));
    EXPECT_EQ(cell.CellData & 0x7, 0x5u) << "bits 0-2 are kept";
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_TRUE(ModelGridCell::RotateOrientation(cell, 2, 1));
    EXPECT_EQ(OrientationOf(cell), std::make_pair(0, 0));
    // After four turns the whole data word must be back, not just the orientation fields.
    EXPECT_EQ(cell.CellData, ShapedCell(EModelGridCellType::Ramp, 0, 0).CellData);
}

TEST(ModelGridOrientation, RotationsComposeLikeTheGridAxes)
{
    // Every orientation, turned about every axis, must land on the orientation whose quaternion
    // is the turn applied to the old one, and four turns must return it.
    for (int axis = 0; axis < 3; ++axis)
        for (const OrientationRow& row : Rows)
        {
            ModelGridCell cell = ShapedCell(EModelGridCellType::Cylinder, row.Direction, row.Rotation);
            ASSERT_TRUE(ModelGridCell::RotateOrientation(cell, axis, 1));
            const Quaterniond after = GetCellOrientationQuaternion(ModelGridCellParams::GetPackedOrientation(cell.CellData));
            Vector3d turnAxis;
            // Only one component is set, so a unit axis depends on a default Vector3d starting at
            // zero.
            turnAxis[axis] = 1;
            // The turn stands on the left, so the old orientation acts first and the turn is about
            // the grid's axis, not the cell's own. For row (0, 0) about X, +X stays and +Z goes to
            // -Y, which is row (4, 0).
            const Quaterniond expected = Quaterniond::FromAxisAngle(turnAxis, std::acos(-1.0) / 2) * row.Rotation4;
            // Rotated axes are compared instead of quaternions because the product may come out
            // with the opposite sign for the same rotation. +X and +Z together fix +Y.
            ExpectNear(after.Rotate({1, 0, 0}), expected.Rotate({1, 0, 0}), "turned +X", row.Direction, row.Rotation);
            ExpectNear(after.Rotate({0, 0, 1}), expected.Rotate({0, 0, 1}), "turned +Z", row.Direction, row.Rotation);
            // Three more turns in a single call complete the circle, which also covers turn counts
            // above one.
            ASSERT_TRUE(ModelGridCell::RotateOrientation(cell, axis, 3));
            EXPECT_EQ(OrientationOf(cell), std::make_pair(row.Direction, row.Rotation));
        }
}

TEST(ModelGridOrientation, OnlyTypesSlabToCylinderRotate)
{
    struct Case
    {
        EModelGridCellType Type;
        bool bRotates;
    };
    const Case cases[] = {{EModelGridCellType::Empty, false},          {EModelGridCellType::Filled, false},
                          {EModelGridCellType::Slab, true},            {EModelGridCellType::Cylinder, true},
                          {EModelGridCellType::CutCorner, false},      {EModelGridCellType::ParametricCornerCut, false},
                          {EModelGridCellType::ParametricEdgeChamfer, false}};
    for (const Case& c : cases)
    {
        ModelGridCell cell = ModelGridCell::MakeDefault(c.Type);
        // Assigned again so that the case tests this exact type, whatever type MakeDefault puts in
        // the cell.
        cell.CellType = c.Type;
        const ModelGridCell before = cell;
        EXPECT_EQ(ModelGridCell::RotateOrientation(cell, 0, 1), c.bRotates) << int(c.Type);
        if (!c.bRotates)
        {
            // A refused turn must leave the cell as it was, not half changed.
            EXPECT_EQ(cell, before);
        }
    }
    ModelGridCell ramp = ShapedCell(EModelGridCellType::Ramp, 0, 0);
    // A ramp can be turned, so these refusals come from the axis alone: 3 and -1 lie outside the
    // valid 0 to 2.
    EXPECT_FALSE(ModelGridCell::RotateOrientation(ramp, 3, 1));
    EXPECT_FALSE(ModelGridCell::RotateOrientation(ramp, -1, 1));
}
