/*
 * Checks how cell writes are recorded, undone and replayed. Writes between the begin and end of a
 * tracked change are gathered into a delta that holds, per key, the cell before and the cell
 * after. Ending hands that delta to the caller, or null when nothing changed, and reverting puts
 * the old cells back while tracking goes on. Tests prepare cells directly in the grid, so that the
 * setup is not part of the recorded change.
 */
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridEditor.h"

#include <gtest/gtest.h>

namespace ZV
{
namespace
{

ModelGridCell MakeColoredCell(EModelGridCellType type, uint8_t r, uint8_t g, uint8_t b)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(type);
    cell.Color = {r, g, b, 255};
    return cell;
}

class ModelGridEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { Grid.Initialize(Vector3d(1, 1, 1)); }

    ModelGridCell CellAt(const Vector3i& key) const
    {
        bool bInside = false;
        return Grid.GetCellInfo(key, bInside);
    }

    // Declared before the editor because the editor is constructed from it. SetUp initializes the
    // grid only after both exist.
    ModelGrid Grid;
    ModelGridEditor Editor{Grid};
};

TEST_F(ModelGridEditorTest, RepeatedWritesKeepFirstOldAndLastNewCell)
{
    const Vector3i key(1, 2, 3);
    const ModelGridCell before = MakeColoredCell(EModelGridCellType::Pyramid, 7, 7, 7);
    Grid.SetCell(key, before);
    ASSERT_TRUE(Editor.BeginTrackedChange());
    EXPECT_TRUE(Editor.SetCell(key, MakeColoredCell(EModelGridCellType::Filled, 10, 0, 0)));
    EXPECT_TRUE(Editor.SetCell(key, MakeColoredCell(EModelGridCellType::Filled, 20, 0, 0)));
    EXPECT_TRUE(Editor.SetCell(Vector3i(-4, 0, 9), MakeColoredCell(EModelGridCellType::Filled, 1, 1, 1)));
    const std::unique_ptr<ModelGridDelta> delta = Editor.EndTrackedChange();

    ASSERT_NE(delta, nullptr);
    ASSERT_EQ(delta->Keys.size(), 2u);
    // Two writes to one key share one entry: the old cell is the pyramid from before the change,
    // the new one has red 20, and the red 10 in between is gone. Entries keep the order of the
    // first write. The bounds take the lowest and highest value per axis of (1, 2, 3) and (-4, 0,
    // 9).
    EXPECT_EQ(delta->Keys[0], key);
    EXPECT_EQ(delta->OldCells[0], before);
    EXPECT_EQ(delta->NewCells[0].Color.R, 20);
    EXPECT_EQ(delta->KeyBounds, AxisBox3i(Vector3i(-4, 0, 3), Vector3i(1, 2, 9)));
    EXPECT_FALSE(Editor.HasTrackedChange());
}

TEST_F(ModelGridEditorTest, WritesThatChangeNothingAreNotChanges)
{
    ModelGridCell filled = MakeColoredCell(EModelGridCellType::Filled, 5, 6, 7);
    ModelGridCell ramp = MakeColoredCell(EModelGridCellType::Ramp, 5, 6, 7);
    Grid.SetCell(Vector3i(0, 0, 0), filled);
    Grid.SetCell(Vector3i(1, 0, 0), ramp);

    ModelGridCell filledOtherData = filled;
    filledOtherData.CellData ^= 0xF000;  // ignored for Filled
    ModelGridCell rampOtherData = ramp;
    rampOtherData.CellData ^= 0xF000;    // a different shape

    ASSERT_TRUE(Editor.BeginTrackedChange());
    // SetCell reports whether the grid changed. An equal cell, one that differs just in data its
    // type ignores, and a key outside the grid give false and leave no entry, so ending the change
    // returns null.
    EXPECT_FALSE(Editor.SetCell(Vector3i(0, 0, 0), filled));
    EXPECT_FALSE(Editor.SetCell(Vector3i(0, 0, 0), filledOtherData));
    EXPECT_FALSE(Editor.SetCell(Vector3i(200, 0, 0), filled));
    EXPECT_EQ(Editor.EndTrackedChange(), nullptr);

    // The return value does not depend on tracking: no change is open here and the write still
    // counts.
    EXPECT_TRUE(Editor.SetCell(Vector3i(1, 0, 0), rampOtherData));
}

TEST(ModelGridCellEquality, ComparesTheMaterialThatItsTypeUses)
{
    ModelGridCell a = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    a.MaterialType = EModelGridCellMaterialType::PerFaceColors;
    a.Color = ModelGridColor();
    // Both cells start out the same, so each difference below is tested alone. Per-face cells are
    // compared by their face colors, down to the alpha of the last one, and the others by Color,
    // alpha included. Differing material types make cells unequal even when the colors match.
    ModelGridCell b = a;
    b.Color = {1, 2, 3, 4};  // unused by per-face cells
    EXPECT_TRUE(IsSameModelGridCell(a, b));
    b.FaceColors[7] = {0, 0, 0, 1};
    EXPECT_FALSE(IsSameModelGridCell(a, b));

    ModelGridCell c = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    ModelGridCell d = c;
    d.Color.A = 0;
    EXPECT_FALSE(IsSameModelGridCell(c, d));
    d = c;
    d.MaterialType = EModelGridCellMaterialType::RGBColorPlusIndex;
    EXPECT_FALSE(IsSameModelGridCell(c, d));
}

TEST_F(ModelGridEditorTest, BeginWhileTrackingKeepsTheOpenChange)
{
    ASSERT_TRUE(Editor.BeginTrackedChange());
    Editor.SetCell(Vector3i(0, 0, 0), MakeColoredCell(EModelGridCellType::Filled, 1, 2, 3));
    // The refused call must not discard or split the open change, so the write made before it is
    // still in the delta.
    EXPECT_FALSE(Editor.BeginTrackedChange());
    const std::unique_ptr<ModelGridDelta> delta = Editor.EndTrackedChange();
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->Keys.size(), 1u);
    EXPECT_EQ(Editor.EndTrackedChange(), nullptr);
}

TEST_F(ModelGridEditorTest, RevertRestoresCellsAndRestartsRecording)
{
    const Vector3i a(0, 0, 0);
    const Vector3i b(3, -2, 5);
    const ModelGridCell oldB = MakeColoredCell(EModelGridCellType::Filled, 9, 9, 9);
    Grid.SetCell(b, oldB);

    ASSERT_TRUE(Editor.BeginTrackedChange());
    Editor.SetCell(a, MakeColoredCell(EModelGridCellType::Filled, 1, 0, 0));
    Editor.SetCell(b, MakeColoredCell(EModelGridCellType::Ramp, 2, 0, 0));
    // The returned box spans the restored keys, (0, 0, 0) and (3, -2, 5). The change stays open
    // with an empty record, which is why ending it afterwards gives null.
    EXPECT_EQ(Editor.RevertTrackedChange(), AxisBox3i(Vector3i(0, -2, 0), Vector3i(3, 0, 5)));
    EXPECT_TRUE(Grid.IsCellEmpty(a));
    EXPECT_EQ(CellAt(b), oldB);
    EXPECT_TRUE(Editor.HasTrackedChange());
    EXPECT_EQ(Editor.EndTrackedChange(), nullptr);

    EXPECT_TRUE(Editor.RevertTrackedChange().IsEmpty()) << "reverting while idle does nothing";
}

TEST_F(ModelGridEditorTest, DeltaReplaysForwardAndBackward)
{
    Grid.SetCell(Vector3i(2, 2, 2), MakeColoredCell(EModelGridCellType::Filled, 50, 50, 50));
    ASSERT_TRUE(Editor.BeginTrackedChange());
    Editor.SetCell(Vector3i(1, 1, 1), MakeColoredCell(EModelGridCellType::Corner, 1, 2, 3));
    Editor.EraseCell(Vector3i(2, 2, 2));
    const std::unique_ptr<ModelGridDelta> delta = Editor.EndTrackedChange();
    ASSERT_NE(delta, nullptr);
    const ModelGridCell after1 = CellAt(Vector3i(1, 1, 1));
    const ModelGridCell after2 = CellAt(Vector3i(2, 2, 2));

    // True writes the old cells and false the new ones, so going back and forth must reproduce
    // both states, including the cell that was erased.
    Editor.ApplyDelta(*delta, true);
    EXPECT_EQ(CellAt(Vector3i(2, 2, 2)).Color.R, 50);
    EXPECT_EQ(CellAt(Vector3i(1, 1, 1)).CellType, EModelGridCellType::Empty);
    Editor.ApplyDelta(*delta, false);
    EXPECT_EQ(CellAt(Vector3i(1, 1, 1)), after1);
    EXPECT_EQ(CellAt(Vector3i(2, 2, 2)), after2);
    EXPECT_FALSE(Editor.HasTrackedChange()) << "replaying is never recorded";
}

TEST_F(ModelGridEditorTest, DeltaWithMismatchedListsWritesOnlyCompleteEntries)
{
    ModelGridDelta delta;
    // Two keys, one new cell and no old cells. Forward, the first key is written and the second
    // skipped; backward, no entry is complete, so the cell just written stays.
    delta.Keys = {Vector3i(0, 0, 0), Vector3i(1, 0, 0)};
    delta.NewCells = {MakeColoredCell(EModelGridCellType::Filled, 1, 1, 1)};
    Editor.ApplyDelta(delta, false);
    EXPECT_EQ(CellAt(Vector3i(0, 0, 0)).CellType, EModelGridCellType::Filled);
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(1, 0, 0)));
    Editor.ApplyDelta(delta, true);  // no old cells at all
    EXPECT_EQ(CellAt(Vector3i(0, 0, 0)).CellType, EModelGridCellType::Filled);
}

TEST_F(ModelGridEditorTest, EraseWritesTheEraseCellOnlyOverOccupiedCells)
{
    const ModelGridCell ramp = MakeColoredCell(EModelGridCellType::Ramp, 4, 5, 6);
    Grid.SetCell(Vector3i(0, 0, 0), ramp);
    ASSERT_TRUE(Editor.BeginTrackedChange());
    EXPECT_FALSE(Editor.EraseCell(Vector3i(5, 5, 5)));
    // Keys start at -128, so this one lies just outside the grid. Like the empty cell above, it
    // gives false and leaves no entry, and the delta holds the ramp alone.
    EXPECT_FALSE(Editor.EraseCell(Vector3i(-129, 0, 0)));
    EXPECT_TRUE(Editor.EraseCell(Vector3i(0, 0, 0)));
    const std::unique_ptr<ModelGridDelta> delta = Editor.EndTrackedChange();
    ASSERT_NE(delta, nullptr);
    ASSERT_EQ(delta->Keys.size(), 1u);
    EXPECT_EQ(delta->OldCells[0], ramp);
    EXPECT_EQ(delta->NewCells[0], ModelGridEditor::MakeEraseCell());
    EXPECT_EQ(CellAt(Vector3i(0, 0, 0)).CellType, EModelGridCellType::Empty);
}

} // namespace
} // namespace ZV
