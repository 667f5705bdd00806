/*
 * Exercises the machine that turns pointer hits into grid edits: modelling, painting, symmetry,
 * sampling, view alignment and colour variation. A test sets the cell type, colour and brush,
 * begins a mode, sends hits and ends the mode; the results are read straight from the grid, not
 * from the machine. BeginChange and EndChange may wrap this to collect a delta for undo and redo.
 * Two side channels are checked as well: the OnGridChanged callback, counted in ChangeCalls, and
 * the accumulated changed bounds.
 */
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridColorVariation.h"
#include "ZorvaneGrid/ModelGridEditMachine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

namespace ZV
{
namespace
{

class ModelGridEditMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The grid is initialised before the machine is bound to it, and every later edit goes to
        // this same object.
        Grid.Initialize(Vector3d(1, 1, 1));
        Machine.Initialize(Grid);
        Machine.OnGridChanged = [this] { ++ChangeCalls; };
    }

    ModelGridCell CellAt(const Vector3i& key) const
    {
        bool bInside = false;
        return Grid.GetCellInfo(key, bInside);
    }

    // The hit position is left at the default; the tests steer edits by key and normal alone.
    void Hit(const Vector3i& key, const Vector3d& normal = Vector3d::UnitZ()) { Machine.UpdateHit(key, Vector3d(), normal); }

    // Declared before Machine so that it is destroyed after it, since the machine keeps working on
    // this grid.
    ModelGrid Grid;
    ModelGridEditMachine Machine;
    int ChangeCalls = 0;
};

TEST(ModelGridEditMachineSettings, WorkPlaneFollowsTheStrictlyDominantAxis)
{
    struct Case
    {
        Vector3d Normal;
        Vector3d Expected;
    };
    // The largest absolute component wins and keeps its sign, so (-3, 1, 2) gives -X. Any tie for
    // the largest, including the zero vector, falls back to +Z.
    const Case cases[] = {
        {{0.2, -0.9, 0.1}, {0, -1, 0}}, {{1, 1, 0}, {0, 0, 1}},  {{0, 0, 0}, {0, 0, 1}},
        {{-3, 1, 2}, {-1, 0, 0}},       {{0, 0, -0.5}, {0, 0, -1}}, {{0.5, 0, 0.5}, {0, 0, 1}},
    };
    ModelGridEditMachine machine;
    for (const Case& c : cases)
    {
        machine.SetWorkPlaneNormal(c.Normal);
        EXPECT_EQ(machine.GetWorkPlaneNormal(), c.Expected) << c.Normal.x << " " << c.Normal.y << " " << c.Normal.z;
    }
}

TEST(ModelGridEditMachineSettings, FaceOfNormalPrefersXThenY)
{
    struct Case
    {
        Vector3d Normal;
        uint8_t Face;
    };
    // Faces are numbered +X, -X, +Y, -Y, +Z, -Z from 0. Ties go to the earlier axis, so (0, 2, 2)
    // is face 2. The zero vector ties everywhere, takes X and, not being positive, ends as face 1.
    for (const Case c : {Case{{1, 1, 1}, 0}, Case{{-1, 1, 0}, 1}, Case{{0, 2, 2}, 2}, Case{{0, -1, 0.5}, 3},
                         Case{{0, 0, 1}, 4}, Case{{0.1, 0, -1}, 5}, Case{{0, 0, 0}, 1}})
        EXPECT_EQ(GetModelGridFaceOfNormal(c.Normal), c.Face);
}

TEST_F(ModelGridEditMachineTest, SingleCellByEditType)
{
    struct Case
    {
        int32_t EditType;
        bool bOccupiedBefore;
        EModelGridCellType ExpectedType;
        bool bExpectChange;
    };
    // Add leaves occupied cells alone and Erase on an empty cell is no edit; in both cases the
    // change callback must stay silent.
    const Case cases[] = {
        {ModelGridEditSettings::EditAdd, false, EModelGridCellType::Ramp, true},
        {ModelGridEditSettings::EditAdd, true, EModelGridCellType::Filled, false},
        {ModelGridEditSettings::EditReplace, false, EModelGridCellType::Ramp, true},
        {ModelGridEditSettings::EditReplace, true, EModelGridCellType::Ramp, true},
        {ModelGridEditSettings::EditErase, true, EModelGridCellType::Empty, true},
        {ModelGridEditSettings::EditErase, false, EModelGridCellType::Empty, false},
    };
    int32_t x = 0;
    for (const Case& c : cases)
    {
        // Each case has its own cell, so an earlier result cannot act as the starting state of a
        // later one.
        const Vector3i key(x++, 0, 0);
        if (c.bOccupiedBefore)
            Grid.SetCell(key, ModelGridCell::MakeDefault(EModelGridCellType::Filled));
        Machine.SetCellType(int32_t(EModelGridCellType::Ramp));
        Machine.SetPrimaryColor(10, 20, 30);
        Machine.SetEditType(c.EditType);
        // The direct Grid.SetCell above bypasses the machine and is not counted, so the count
        // covers this one edit.
        ChangeCalls = 0;
        ASSERT_TRUE(Machine.BeginModelSingle());
        Hit(key);
        Machine.EndMode();
        EXPECT_EQ(CellAt(key).CellType, c.ExpectedType) << "case " << key.x;
        EXPECT_EQ(ChangeCalls, c.bExpectChange ? 1 : 0) << "case " << key.x;
        if (c.ExpectedType == EModelGridCellType::Ramp)
        {
            EXPECT_EQ(CellAt(key).CellData, MakeDefaultShapedCellParams());
            EXPECT_EQ(CellAt(key).Color, (ModelGridColor{10, 20, 30, 255}));
        }
    }
}

TEST_F(ModelGridEditMachineTest, RectangleDragRedrawsFromTheStart)
{
    Machine.BeginChange();
    // The start hit fixes the rectangle's anchor and plane, so it has to be set before the mode
    // begins.
    Machine.SetStartHit(Vector3i(0, 0, 0), Vector3d(), Vector3d::UnitZ());
    ASSERT_TRUE(Machine.BeginModelRect2D());
    EXPECT_TRUE(Machine.IsDragShapeMode());
    // The z of 5 is ignored, because the rectangle stays in the start cell's plane at z = 0.
    Hit(Vector3i(3, 2, 5));
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(3, 2, 0)));
    // Shrinking the drag restores what the larger rectangle had filled: 4 x 3 cells become 2 x 2.
    Hit(Vector3i(1, 1, 5));
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(3, 2, 0)));
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(2, 0, 0)));
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(1, 1, 0)));
    EXPECT_TRUE(Machine.EndMode());
    const std::unique_ptr<ModelGridDelta> delta = Machine.EndChange();
    ASSERT_NE(delta, nullptr);
    // Just the four cells that remain changed are recorded; those restored during the drag drop
    // out of the delta.
    EXPECT_EQ(delta->Keys.size(), 4u);

    ModelGridChangedBounds bounds;
    // Passing true also clears the bounds, which is why the next call reports no change.
    Machine.TakeChangedBounds(bounds, true);
    EXPECT_TRUE(bounds.bChanged);
    EXPECT_EQ(bounds.Bounds, AxisBox3i(Vector3i(0, 0, 0), Vector3i(3, 2, 0))) << "undone cells need re-meshing too";
    Machine.TakeChangedBounds(bounds, false);
    EXPECT_FALSE(bounds.bChanged);
}

TEST_F(ModelGridEditMachineTest, NothingHappensOutsideAMode)
{
    ASSERT_TRUE(Machine.BeginModelSingle());
    // A second mode is refused while one is active, and the first stays in force until EndMode.
    EXPECT_FALSE(Machine.BeginPaintSingle());
    EXPECT_EQ(Machine.GetActiveMode(), ModelGridEditModes::ModelSingle);
    EXPECT_TRUE(Machine.EndMode());
    EXPECT_FALSE(Machine.EndMode());
    Hit(Vector3i(0, 0, 0));
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(0, 0, 0)));

    // A machine that was never bound to a grid must accept these calls without touching anything.
    ModelGridEditMachine unbound;
    unbound.BeginModelSingle();
    unbound.UpdateHit(Vector3i(0, 0, 0), Vector3d(), Vector3d::UnitZ());
    unbound.ApplyCellAtKey(Vector3i(0, 0, 0), ModelGridCell::MakeDefault(EModelGridCellType::Filled));
    EXPECT_FALSE(unbound.SampleCellAtCurrentHit());
    EXPECT_EQ(unbound.EndChange(), nullptr);
}

TEST_F(ModelGridEditMachineTest, PaintingFacesSplitsTheCellColour)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    cell.Color = {10, 20, 30, 255};
    Grid.SetCell(Vector3i(0, 0, 0), cell);
    Machine.SetPrimaryColor(255, 0, 0);
    Machine.BeginPaintSingleFace();
    Hit(Vector3i(0, 0, 0), Vector3d(0, 0, 1));
    Hit(Vector3i(0, 0, 0), Vector3d(0, 0, 1));

    const ModelGridCell painted = CellAt(Vector3i(0, 0, 0));
    EXPECT_EQ(painted.MaterialType, EModelGridCellMaterialType::PerFaceColors);
    // The first face painted switches the cell to per-face colours. Every slot is seeded with the
    // old cell colour, then slot 4, the +Z face, takes the primary colour.
    for (int slot = 0; slot < ModelGridNumFaceColors; ++slot)
        EXPECT_EQ(painted.FaceColors[slot], slot == 4 ? (ModelGridColor{255, 0, 0, 255}) : (ModelGridColor{10, 20, 30, 255}));
    EXPECT_EQ(ChangeCalls, 1) << "painting the same face again changes nothing";
}

TEST_F(ModelGridEditMachineTest, PaintedFacesOfShapedCellsUseTheShapeSlots)
{
    struct Case
    {
        EModelGridCellType Type;
        ModelGridAxisRotation Rotation;
        Vector3d HitNormal;
        int ExpectedSlot;
    };
    // Shaped cells do not use the box face numbers. The hit normal is first turned into the
    // shape's own frame, then mapped to a slot of that shape: an unrotated ramp hit from +Y paints
    // slot 4, where a filled cell would use 2.
    const Case cases[] = {
        {EModelGridCellType::Ramp, ModelGridAxisRotation::Zero, {0, 1, 0}, 4},
        {EModelGridCellType::Ramp, ModelGridAxisRotation::Ninety, {-1, 0, 0}, 4},  // local +Y faces grid -X
        {EModelGridCellType::Ramp, ModelGridAxisRotation::Ninety, {0, 1, 0}, 0},
        {EModelGridCellType::Corner, ModelGridAxisRotation::Zero, {1, 0, 0}, 4},
        {EModelGridCellType::Pyramid, ModelGridAxisRotation::Zero, {0, 0, 1}, 2},
        {EModelGridCellType::Slab, ModelGridAxisRotation::Zero, {0, 0, -1}, 5},
    };
    Machine.SetPrimaryColor(0, 255, 0);
    Machine.BeginPaintSingleFace();
    int32_t x = 0;
    for (const Case& c : cases)
    {
        const Vector3i key(x++, 0, 0);
        ModelGridCell cell = ModelGridCell::MakeDefault(c.Type);
        cell.CellData = ModelGridCellParams::WithOrientation(cell.CellData, ModelGridAxisDirection::PlusZ, c.Rotation);
        // Green starts at 0 in the cell colour, so a G of 255 marks the painted slot and no other.
        cell.Color = {0, 0, 0, 255};
        Grid.SetCell(key, cell);
        Hit(key, c.HitNormal);
        const ModelGridCell painted = CellAt(key);
        for (int slot = 0; slot < ModelGridNumFaceColors; ++slot)
            EXPECT_EQ(painted.FaceColors[slot].G == 255, slot == c.ExpectedSlot) << "case " << key.x << " slot " << slot;
    }
}

TEST_F(ModelGridEditMachineTest, PaintingColoursAndMaterialIndices)
{
    ModelGridCell perFace = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    perFace.MaterialType = EModelGridCellMaterialType::PerFaceColors;
    perFace.Color = ModelGridColor();
    perFace.FaceColors[2] = {9, 9, 9, 255};
    Grid.SetCell(Vector3i(0, 0, 0), perFace);
    Grid.SetCell(Vector3i(1, 0, 0), ModelGridCell::MakeDefault(EModelGridCellType::Filled));

    // In this mode alpha carries the material index. The requested 300 is limited to 254, because
    // 255 is reserved for no index.
    Machine.SetPaintMaterialIndexMode(1);
    Machine.SetPaintMaterialIndex(300);
    // A size of 1 reaches one cell to each side of the hit, so it covers both filled cells and the
    // empty (0, 1, 0).
    Machine.SetBrush(1, ModelGridEditSettings::BrushSquare);
    Machine.BeginPaintBrush2D();
    Hit(Vector3i(0, 0, 0));
    for (const Vector3i key : {Vector3i(0, 0, 0), Vector3i(1, 0, 0)})
    {
        const ModelGridCell cell = CellAt(key);
        EXPECT_EQ(cell.MaterialType, EModelGridCellMaterialType::RGBColorPlusIndex);
        EXPECT_EQ(cell.Color.A, 254) << "indices stay below the no-index value";
    }
    EXPECT_EQ(CellAt(Vector3i(0, 0, 0)).Color.R, 0) << "per-face cells have no colour to keep";
    EXPECT_EQ(CellAt(Vector3i(1, 0, 0)).Color.R, 255);
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(0, 1, 0))) << "paint never fills empty cells";

    // The brush mode must end first, or BeginPaintSingle would be refused.
    Machine.EndMode();
    Machine.SetPaintMaterialIndexMode(0);
    Machine.SetSecondaryColor(7, 8, 9);
    Machine.SetUseSecondaryColor(true);
    Machine.BeginPaintSingle();
    Hit(Vector3i(1, 0, 0));
    EXPECT_EQ(CellAt(Vector3i(1, 0, 0)).MaterialType, EModelGridCellMaterialType::RGBAColor);
    // Plain colour painting drops the index: alpha returns to 255 along with the secondary colour.
    EXPECT_EQ(CellAt(Vector3i(1, 0, 0)).Color, (ModelGridColor{7, 8, 9, 255}));
}

TEST_F(ModelGridEditMachineTest, SymmetricAddsMirrorShapedCells)
{
    Machine.SetCellType(int32_t(EModelGridCellType::Ramp));
    Machine.SetSymmetry({true, 0, false}, {});
    Machine.BeginModelSingle();
    // Reflection is about the plane x = 0, the lower face of cell 0, so key x maps to -1 - x: 2
    // becomes -3, and 5 becomes -6.
    Hit(Vector3i(2, 0, 0));
    const uint64_t original = CellAt(Vector3i(2, 0, 0)).CellData;
    const uint64_t mirrored = CellAt(Vector3i(-3, 0, 0)).CellData;
    EXPECT_FALSE(ModelGridCellParams::GetMirrorFlag(original, 0));
    EXPECT_TRUE(ModelGridCellParams::GetMirrorFlag(mirrored, 0));
    EXPECT_FALSE(ModelGridCellParams::GetMirrorFlag(mirrored, 1));
    // Apart from the X mirror bit the two words must match, so size, offset and orientation carry
    // over unchanged.
    EXPECT_EQ(mirrored & ~(uint64_t(1) << ModelGridCellParams::MirrorBitX), original);

    Machine.EndMode();
    // Applying a cell directly needs no active mode, but still honours the symmetry.
    Machine.ApplyCellAtKey(Vector3i(5, 1, 1), ModelGridCell::MakeDefault(EModelGridCellType::Filled));
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(5, 1, 1)));
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(-6, 1, 1)));
}

TEST_F(ModelGridEditMachineTest, UndoAndRedoThroughDeltas)
{
    Machine.BeginChange();
    Machine.BeginModelSingle();
    Hit(Vector3i(4, 5, 6));
    Machine.EndMode();
    const std::unique_ptr<ModelGridDelta> delta = Machine.EndChange();
    ASSERT_NE(delta, nullptr);
    EXPECT_FALSE(Machine.HasActiveChange());

    ModelGridChangedBounds bounds;
    // Clears the bounds of the original edit, so the later read covers just the two delta
    // applications.
    Machine.TakeChangedBounds(bounds, true);
    ChangeCalls = 0;
    // The flag selects the direction: true restores the old cells, false applies the new ones
    // again.
    Machine.ApplyDelta(*delta, true);
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(4, 5, 6)));
    Machine.ApplyDelta(*delta, false);
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(4, 5, 6)));
    EXPECT_EQ(ChangeCalls, 2);
    Machine.TakeChangedBounds(bounds, true);
    EXPECT_EQ(bounds.Bounds, AxisBox3i(Vector3i(4, 5, 6), Vector3i(4, 5, 6)));

    Machine.ApplyDelta(ModelGridDelta(), false);
    EXPECT_EQ(ChangeCalls, 2) << "an empty delta reports nothing";
}

TEST_F(ModelGridEditMachineTest, SamplingTakesTypeColourAndShape)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Peak);
    // A word unlike any default, so a match further down shows that the sampled one was copied
    // whole.
    cell.CellData = 0x1234F000;
    cell.Color = {40, 50, 60, 255};
    Grid.SetCell(Vector3i(1, 1, 1), cell);
    // Hits are tracked even with no mode active, which is what sampling relies on. An empty cell
    // gives nothing to sample.
    Hit(Vector3i(2, 2, 2));
    EXPECT_FALSE(Machine.SampleCellAtCurrentHit());
    Hit(Vector3i(1, 1, 1));
    ASSERT_TRUE(Machine.SampleCellAtCurrentHit());
    EXPECT_EQ(Machine.GetCellType(), int32_t(EModelGridCellType::Peak));
    EXPECT_EQ(Machine.GetPrimaryColor(), (ModelGridColor{40, 50, 60, 255}));
    // The sampled word becomes the template for its type. A type number outside the known range,
    // such as 100, yields an empty cell.
    EXPECT_EQ(Machine.GetTemplateCell(int32_t(EModelGridCellType::Peak), Vector3d()).CellData, 0x1234F000u);
    EXPECT_EQ(Machine.GetTemplateCell(100, Vector3d()).CellType, EModelGridCellType::Empty);
}

TEST_F(ModelGridEditMachineTest, ShapesTurnTowardTheViewerWhenAligned)
{
    const int32_t ramp = int32_t(EModelGridCellType::Ramp);
    Machine.SetAlignOrientationToView(true);
    // Alignment needs both the setting and a view frame; without the frame the default orientation
    // is kept.
    EXPECT_EQ(Machine.GetTemplateCell(ramp, Vector3d(1, 0, 0)).CellData, MakeDefaultShapedCellParams()) << "no view frame";
    Machine.SetViewFrame(Frame3d());
    const uint64_t turned = Machine.GetTemplateCell(ramp, Vector3d(1, 0, 0)).CellData;
    EXPECT_EQ(ModelGridCellParams::GetRotation(turned), ModelGridAxisRotation::Ninety);
    // Turning may alter the direction and rotation bits and nothing else.
    EXPECT_EQ(turned & ~ModelGridCellParams::OrientationMask, MakeDefaultShapedCellParams());

    Machine.SetCellType(ramp);
    Machine.BeginModelSingle();
    Hit(Vector3i(0, 0, 0), Vector3d(1, 0, 0));
    // Placing a cell goes through the same template, so with an equal normal the grid receives the
    // identical word.
    EXPECT_EQ(CellAt(Vector3i(0, 0, 0)).CellData, turned);
    Machine.ClearViewFrame();
    EXPECT_EQ(Machine.GetTemplateCell(ramp, Vector3d(1, 0, 0)).CellData, MakeDefaultShapedCellParams());
}

TEST_F(ModelGridEditMachineTest, ColourVariationVariesWithinItsRanges)
{
    std::mt19937 random(1234);
    ModelGridColorVariation variation;
    // The generator is borrowed, so it must outlive the variation. The fixed seed makes the
    // colours repeatable.
    variation.Random = &random;
    ModelGridColor out;
    variation.GetColor(out, {200, 100, 50, 255}, {}, Vector3i());
    // With the ranges left at their defaults the colour must come back nearly unchanged; one step
    // per channel allows for rounding.
    EXPECT_LE(std::abs(int(out.R) - 200), 1);
    EXPECT_LE(std::abs(int(out.G) - 100), 1);
    EXPECT_LE(std::abs(int(out.B) - 50), 1);

    variation.HueRange = 180.0;
    variation.ValueRange = 0.2;
    Machine.SetColorVariation(&variation);
    Machine.SetPrimaryColor(200, 100, 50);
    Machine.SetBrush(2, ModelGridEditSettings::BrushSquare);
    Machine.BeginModelBrush2D();
    Hit(Vector3i(0, 0, 0));
    std::set<uint32_t> colors;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            colors.insert(CellAt(Vector3i(x, y, 0)).Color.ToWord());
    EXPECT_GT(colors.size(), 10u);

    // The machine was given a pointer to a local and outlives it, so the link is cut before the
    // test returns.
    Machine.ClearColorVariation();
    Machine.EndMode();
    Machine.BeginModelSingle();
    Hit(Vector3i(9, 9, 9));
    EXPECT_EQ(CellAt(Vector3i(9, 9, 9)).Color, (ModelGridColor{200, 100, 50, 255}));
}

} // namespace
} // namespace ZV
