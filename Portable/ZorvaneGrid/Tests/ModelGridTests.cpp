/*
 * Covers a grid's life from initialisation through writing, reading, bounds, copying and moving.
 * Cells are addressed by signed keys; a key selects a block through the block table and then a
 * position inside that block, where type, data and a packed material word are kept in separate
 * arrays. Per-face colours live in a list owned by the block, and the material word holds the
 * entry number. Several tests look directly at these words and tables, because reading a cell back
 * could hide a wrong layout.
 */
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <gtest/gtest.h>

using namespace ZV;

namespace
{
// Every test starts from a fresh grid with cells 10 units wide, so key n covers 10n up to 10(n +
// 1) on its axis.
class ModelGridTest : public testing::Test
{
protected:
    void SetUp() override { Grid.Initialize({10, 10, 10}); }

    const ModelGridBlock& BlockAt(const Vector3i& blockKey) const
    {
        // Follows the table from block key to slot and from slot to block. The slot is used
        // unchecked, so a cell of that block must have been written first.
        return *Grid.Blocks[Grid.BlockTable[ModelGrid::GetBlockTableIndex(blockKey)]].Block;
    }

    static ModelGridCell Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
        cell.Color = {r, g, b, a};
        return cell;
    }

    static ModelGridCell PerFace(uint8_t seed)
    {
        ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
        cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
        // Colour is cleared because a per-face cell reads back with an empty Color; otherwise the
        // equality checks on such cells would fail.
        cell.Color = {};
        for (int i = 0; i < ModelGridNumFaceColors; ++i)
            cell.FaceColors[i] = {seed, uint8_t(seed + i), uint8_t(i), 255};
        return cell;
    }

    ModelGrid Grid;
};

// The lowest byte of the word is the material code, and the next three are red, green and blue.
// The upper half carries alpha, an index or a face entry number, depending on the code.
uint64_t MaterialOf(const ModelGridBlock& block, int cellIndex)
{
    return block.Material[cellIndex];
}
} // namespace

TEST_F(ModelGridTest, KeysAreValidOnlyInsideTheLattice)
{
    // Both ends of the range -128 to 127 are valid, giving 256 keys on each axis.
    EXPECT_TRUE(Grid.IsValidKey({-128, -128, -128}));
    EXPECT_TRUE(Grid.IsValidKey({127, 127, 127}));
    EXPECT_FALSE(Grid.IsValidKey({128, 0, 0}));
    EXPECT_FALSE(Grid.IsValidKey({0, -129, 0}));
}

TEST_F(ModelGridTest, KeyAtPointFloorsEachAxis)
{
    struct Case
    {
        Vector3d Point;
        Vector3i Key;
        bool bInside;
    };
    // Flooring sends -0.5 to key -1, where truncation would give 0. Exactly -10 is still key -1,
    // while a hair below it is -2. Huge values of either sign and NaN give INT32_MIN on their
    // axis, and one bad axis is enough to put the point outside.
    const Case cases[] = {
        {{-0.5, 5, 1279.9}, {-1, 0, 127}, true},
        {{1280, 0, 0}, {128, 0, 0}, false},
        {{-10, -10.000001, 0}, {-1, -2, 0}, true},
        {{1e300, -1e300, 0}, {INT32_MIN, INT32_MIN, 0}, false},
        {{std::nan(""), 0, 0}, {INT32_MIN, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        // Starts opposite to the expected value, so the check passes only if the call writes it.
        bool bInside = !c.bInside;
        EXPECT_EQ(Grid.GetCellKeyAtPoint(c.Point, bInside), c.Key) << c.Point.x << " " << c.Point.y << " " << c.Point.z;
        EXPECT_EQ(bInside, c.bInside);
    }
}

TEST_F(ModelGridTest, CellBoxAndFrameFollowTheKey)
{
    const AxisBox3d box = Grid.GetCellBox({-1, 2, 0});
    EXPECT_EQ(box.Min, Vector3d(-10, 20, 0));
    EXPECT_EQ(box.Max, Vector3d(0, 30, 10));

    Frame3d gridFrame;
    gridFrame.Origin = {1, 2, 3};
    gridFrame.Rotation = Quaterniond(0, 0, std::sqrt(0.5), std::sqrt(0.5));  // quarter turn about Z
    // The cell's lowest corner (10, 0, 0) turns to (0, 10, 0) and is then moved by the grid
    // origin, giving (1, 12, 3). The frame sits at that corner, not at the cell's centre.
    const Frame3d cell = Grid.GetCellFrame({1, 0, 0}, gridFrame);
    EXPECT_NEAR(cell.Origin.x, 1, 1e-12);
    EXPECT_NEAR(cell.Origin.y, 12, 1e-12);
    EXPECT_NEAR(cell.Origin.z, 3, 1e-12);
    EXPECT_EQ(cell.Rotation, gridFrame.Rotation);
}

TEST_F(ModelGridTest, FirstWriteAllocatesTheBlockOfTheKey)
{
    ASSERT_TRUE(Grid.SetCell({0, 0, 0}, Rgba(1, 2, 3, 4)));
    ASSERT_EQ(Grid.Blocks.size(), 1u);
    // Blocks are 16 cells wide and block keys start at zero, so cell 0 falls in block (0 + 128) /
    // 16 = 8 on each axis. The table index is 8 + 8 * 16 + 8 * 256 = 2184.
    EXPECT_EQ(Grid.BlockTable[2184], 0);
    EXPECT_EQ(Grid.Blocks[0].BlockKey, Vector3i(8, 8, 8));
    EXPECT_EQ(Grid.AllocatedChunkBounds, AxisBox3i({8, 8, 8}, {8, 8, 8}));

    ASSERT_TRUE(Grid.SetCell({1, 2, 3}, Rgba(1, 2, 3, 4)));
    // The position inside the block is 1 + 2 * 16 + 3 * 256 = 801.
    EXPECT_EQ(Grid.Blocks[0].Block->CellType[801], 1) << "x fastest, then y, then z";
    ASSERT_TRUE(Grid.SetCell({1, 2, 3}, Rgba(1, 2, 3, 4)));
    EXPECT_EQ(Grid.Blocks.size(), 1u);
    EXPECT_EQ(Grid.ModifiedKeyBounds, AxisBox3i({0, 0, 0}, {1, 2, 3}));
}

TEST_F(ModelGridTest, KeysOutsideTheGridAreRefusedEverywhere)
{
    const Vector3i outside(200, 0, 0);
    ModelGridCell cell = Rgba(9, 9, 9, 9);
    EXPECT_FALSE(Grid.SetCell(outside, cell));
    EXPECT_TRUE(Grid.Blocks.empty());
    // A refused write must neither allocate a block nor widen the modified bounds.
    EXPECT_TRUE(Grid.ModifiedKeyBounds.IsEmpty());

    EXPECT_FALSE(Grid.GetCell(outside, cell));
    EXPECT_EQ(cell, Rgba(9, 9, 9, 9)) << "record untouched";
    bool bInside = true;
    EXPECT_EQ(Grid.GetCellInfo(outside, bInside), Grid.DefaultCell);
    EXPECT_FALSE(bInside);
    bInside = true;
    EXPECT_EQ(Grid.GetCellType(outside, bInside), EModelGridCellType::Empty);
    EXPECT_FALSE(bInside);
    // An outside key is not reported as empty, although its type reads as Empty. Callers that need
    // to tell the two apart have to check the key.
    EXPECT_FALSE(Grid.IsCellEmpty(outside));
    ModelGridCellTransform transform;
    EXPECT_FALSE(Grid.GetCellShapeTransform(outside, transform, false));
}

TEST(ModelGridLifecycle, AConstructedGridRefusesCellsUntilInitialised)
{
    ModelGrid grid;
    const ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    EXPECT_FALSE(grid.SetCell({0, 0, 0}, cell));
    // Starts as true, so a grid that left the flag alone would fail here.
    bool bInside = true;
    grid.GetCellInfo({0, 0, 0}, bInside);
    EXPECT_FALSE(bInside);
    grid.Initialize({1, 1, 1});
    EXPECT_TRUE(grid.SetCell({0, 0, 0}, cell));
}

TEST_F(ModelGridTest, UnallocatedAndUntouchedCellsReadAsDefaults)
{
    bool bInside = false;
    EXPECT_EQ(Grid.GetCellInfo({5, 5, 5}, bInside), Grid.DefaultCell);
    EXPECT_TRUE(bInside);
    EXPECT_TRUE(Grid.IsCellEmpty({5, 5, 5}));

    Grid.SetCell({0, 0, 0}, Rgba(1, 2, 3, 4));
    // This cell was not written itself, but its block now exists, so the value comes from the
    // block's initial contents and not from the grid's default cell.
    const ModelGridCell untouched = Grid.GetCellInfo({1, 0, 0}, bInside);
    EXPECT_EQ(untouched.MaterialType, EModelGridCellMaterialType::RGBAColor);
    EXPECT_EQ(untouched.Color, (ModelGridColor{0, 0, 0, 255}));
    // The initial word has 0xFFFF in bits 32 to 47. Alpha is taken from the low byte of that
    // field, which gives the 255 expected above.
    EXPECT_EQ(MaterialOf(BlockAt({8, 8, 8}), 1), 0x0000FFFF00000000ull);
}

// The packed material word is stored in grid archives, so its layout is checked bit for bit.
TEST_F(ModelGridTest, MaterialWordsFollowTheStoredLayout)
{
    struct Case
    {
        const char* Name;
        EModelGridCellMaterialType Type;
        ModelGridColor Color;
        uint64_t Word;
    };
    // In the first row, code 0 is followed by 0x11, 0x22 and 0x33 in rising bytes, with alpha 0x44
    // in the fifth. For the index type, the code is 1 and the fifth byte holds the index.
    const Case cases[] = {
        {"RGBA", EModelGridCellMaterialType::RGBAColor, {0x11, 0x22, 0x33, 0x44}, 0x0000004433221100ull},
        {"Index", EModelGridCellMaterialType::RGBColorPlusIndex, {10, 20, 30, 7}, 0x000000071E140A01ull},
        {"IndexMax", EModelGridCellMaterialType::RGBColorPlusIndex, {255, 255, 255, 254}, 0x000000FEFFFFFF01ull},
        {"OtherTypeIsRGBA", static_cast<EModelGridCellMaterialType>(3), {1, 2, 3, 4}, 0x0000000403020100ull},
    };
    for (const Case& c : cases)
    {
        ModelGridCell cell = Rgba(0, 0, 0, 0);
        cell.MaterialType = c.Type;
        cell.Color = c.Color;
        ASSERT_TRUE(Grid.SetCell({3, 0, 0}, cell));
        EXPECT_EQ(MaterialOf(BlockAt({8, 8, 8}), 3), c.Word) << c.Name;
        bool bInside = false;
        const ModelGridCell read = Grid.GetCellInfo({3, 0, 0}, bInside);
        // A type without a code of its own is stored with code 0, so it reads back as RGBAColor.
        if (c.Type == static_cast<EModelGridCellMaterialType>(3))
            cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
        EXPECT_EQ(read, cell) << c.Name;
    }
}

TEST(ModelGridUnpack, ReadsEveryMaterialCodeAndFormat)
{
    unsafe_vector<ModelGridFaceColorsEntry> entries;
    ModelGridFaceColorsEntry entry;
    entry.Colors[2] = {7, 8, 9, 10};
    // Entry 0 is the only one in the list. The per-face row names it, while the row with 1 in its
    // upper half points past the end.
    entries.push_back(entry);
    // The fallback colour for words that cannot be decoded: an unknown code, or an entry number
    // past the end of the list.
    const ModelGridColor hotPink{255, 105, 180, 255};
    struct Case
    {
        const char* Name;
        uint64_t Word;
        int Version;
        EModelGridCellMaterialType Type;
        ModelGridColor Color;
    };
    // In format 2 the index sits in the second byte, so 0x0301 means index 3, and the colour,
    // which that format does not hold, reads as white.
    const Case cases[] = {
        {"Rgba", 0x0000004433221100ull, 3, EModelGridCellMaterialType::RGBAColor, {0x11, 0x22, 0x33, 0x44}},
        {"RgbaUsesLowByteOfBits32To47", 0x0000AB4433221100ull, 3, EModelGridCellMaterialType::RGBAColor, {0x11, 0x22, 0x33, 0x44}},
        {"Index", 0x000000071E140A01ull, 3, EModelGridCellMaterialType::RGBColorPlusIndex, {10, 20, 30, 7}},
        {"LegacyIndex", 0x0000000000000301ull, 2, EModelGridCellMaterialType::RGBColorPlusIndex, {255, 255, 255, 3}},
        {"PerFace", 0x0000000000000008ull, 3, EModelGridCellMaterialType::PerFaceColors, {}},
        {"PerFaceMissingEntry", 0x0000000100000008ull, 3, EModelGridCellMaterialType::RGBAColor, hotPink},
        {"UnknownCode", 0x0000000000000002ull, 3, EModelGridCellMaterialType::RGBAColor, hotPink},
    };
    for (const Case& c : cases)
    {
        // Type number 5 is the ramp; type and data must come through unchanged even when the
        // material falls back.
        const ModelGridCell cell = ModelGrid::UnpackCell(5, 0xABC, c.Word, entries, c.Version);
        EXPECT_EQ(cell.CellType, EModelGridCellType::Ramp) << c.Name;
        EXPECT_EQ(cell.CellData, 0xABCu) << c.Name;
        EXPECT_EQ(cell.MaterialType, c.Type) << c.Name;
        EXPECT_EQ(cell.Color, c.Color) << c.Name;
        EXPECT_EQ(cell.FaceColors[2], (c.Type == EModelGridCellMaterialType::PerFaceColors ? ModelGridColor{7, 8, 9, 10} : ModelGridColor{}))
            << c.Name;
    }
}

TEST_F(ModelGridTest, PerFaceEntriesAreReusedAndCompacted)
{
    const Vector3i a(0, 0, 0), b(1, 0, 0), c(2, 0, 0);
    Grid.SetCell(a, PerFace(10));
    Grid.SetCell(b, PerFace(20));
    Grid.SetCell(c, PerFace(30));
    const ModelGridBlock& block = BlockAt({8, 8, 8});
    ASSERT_EQ(block.FaceMaterials.size(), 3u);
    // The upper 32 bits hold the entry number; entries are handed out in the order of the writes.
    EXPECT_EQ(MaterialOf(block, 1) >> 32, 1u);

    // Releasing A moves the last entry (C's) into its place and renumbers C.
    ModelGridCell previous;
    Grid.SetCell(a, Rgba(1, 1, 1, 1), &previous);
    EXPECT_EQ(previous, PerFace(10));
    ASSERT_EQ(block.FaceMaterials.size(), 2u);
    // Each entry records its owning cell. That is how the block finds whose material word to
    // renumber when an entry moves.
    EXPECT_EQ(block.FaceMaterials[0].CellIndex, 2);
    EXPECT_EQ(MaterialOf(block, 2) >> 32, 0u);

    // Rewriting B keeps its entry.
    Grid.SetCell(b, PerFace(40));
    EXPECT_EQ(block.FaceMaterials.size(), 2u);
    // A new entry here would leave the old one without an owner and make the list grow on every
    // rewrite.
    EXPECT_EQ(MaterialOf(block, 1) >> 32, 1u);

    bool bInside = false;
    // All three cells are read back, since a wrong renumbering would show one cell with another's
    // colours.
    EXPECT_EQ(Grid.GetCellInfo(a, bInside), Rgba(1, 1, 1, 1));
    EXPECT_EQ(Grid.GetCellInfo(b, bInside), PerFace(40));
    EXPECT_EQ(Grid.GetCellInfo(c, bInside), PerFace(30));
}

TEST_F(ModelGridTest, PerFaceWordKeepsTheColourBytesItHeld)
{
    Grid.SetCell({0, 0, 0}, Rgba(0x11, 0x22, 0x33, 0x44));
    Grid.SetCell({0, 0, 0}, PerFace(1));
    // Code 8 and entry number 0 replace the old code and the alpha 0x44, while bytes 1 to 3 keep
    // the earlier red, green and blue.
    EXPECT_EQ(MaterialOf(BlockAt({8, 8, 8}), 0), 0x0000000033221108ull);
}

// A stored grid may hold material words that name no entry of their own; editing such a cell must
// neither write past the entry list nor take over another cell's colours.
TEST_F(ModelGridTest, EditingCellsWithStrayEntryNumbersStaysInsideTheBlock)
{
    const Vector3i owner(0, 0, 0), stray(1, 0, 0), outOfRange(2, 0, 0);
    Grid.SetCell(owner, PerFace(10));
    Grid.SetCell(stray, Rgba(0, 0, 0, 0));
    Grid.SetCell(outOfRange, Rgba(0, 0, 0, 0));
    ModelGridBlock& block = *Grid.Blocks[0].Block;
    block.Material[1] = 0x0000000000000008ull;  // names entry 0, which belongs to cell 0
    block.Material[2] = 0x0000FFF000000008ull;  // names an entry that does not exist

    // Entry 0 belongs to another cell, and the other number lies far past the list, so both writes
    // must append entries of their own. That makes three together with the owner's.
    Grid.SetCell(stray, PerFace(20));
    Grid.SetCell(outOfRange, PerFace(30));
    ASSERT_EQ(block.FaceMaterials.size(), 3u);
    // Releasing the stray cell's new entry must leave the owner's alone and may move the last one,
    // so the cell that owned that last entry is read back too.
    Grid.SetCell(stray, Rgba(5, 5, 5, 5));
    bool bInside = false;
    EXPECT_EQ(Grid.GetCellInfo(owner, bInside), PerFace(10));
    EXPECT_EQ(Grid.GetCellInfo(outOfRange, bInside), PerFace(30));
    EXPECT_EQ(Grid.GetCellInfo(stray, bInside), Rgba(5, 5, 5, 5));
}

TEST_F(ModelGridTest, ModifiedAndOccupiedBounds)
{
    // With nothing written, a margin gives a box around key zero, while a margin of 0 gives an
    // empty box.
    EXPECT_EQ(Grid.GetModifiedKeyBounds(2), AxisBox3i({-2, -2, -2}, {2, 2, 2}));
    EXPECT_TRUE(Grid.GetModifiedKeyBounds(0).IsEmpty());
    EXPECT_EQ(Grid.ComputeOccupiedKeyBounds(1), AxisBox3i({-1, -1, -1}, {1, 1, 1}));

    Grid.SetCell({-100, 3, 4}, Rgba(1, 1, 1, 1));
    Grid.SetCell({50, 3, 4}, Rgba(1, 1, 1, 1));
    Grid.SetCell({10, 20, 30}, Rgba(1, 1, 1, 1));
    // The written keys span -100 to 50, 3 to 20 and 4 to 30, and the margin of 1 widens each end.
    EXPECT_EQ(Grid.GetModifiedKeyBounds(1), AxisBox3i({-101, 2, 3}, {51, 21, 31}));
    Grid.SetCell({50, 3, 4}, ModelGridCell());
    // Writing an empty cell at x = 50 shrinks the occupied bounds to x = 10. The occupied box
    // follows the present contents, unlike the modified box, which is built from the keys written.
    EXPECT_EQ(Grid.ComputeOccupiedKeyBounds(0), AxisBox3i({-100, 3, 4}, {10, 20, 30}));

    Grid.SetCell({-100, 3, 4}, ModelGridCell());
    Grid.SetCell({10, 20, 30}, ModelGridCell());
    EXPECT_EQ(Grid.ComputeOccupiedKeyBounds(1), AxisBox3i({-1, -1, -1}, {1, 1, 1}));
    EXPECT_EQ(Grid.Blocks.size(), 3u) << "blocks stay allocated once emptied";
}

TEST_F(ModelGridTest, ShapeTransformOfAKey)
{
    ModelGridCellTransform transform;
    // Preloaded with a translation, so the check below shows that the call replaces the old
    // operations instead of appending to them.
    transform.AppendTranslation({1, 2, 3});
    ASSERT_TRUE(Grid.GetCellShapeTransform({0, 0, 0}, transform, false));
    EXPECT_EQ(transform.NumOperations, 0) << "an empty cell empties the transform";

    Grid.SetCell({0, 0, 0}, ModelGridCell::MakeDefault(EModelGridCellType::Slab));
    ASSERT_TRUE(Grid.GetCellShapeTransform({0, 0, 0}, transform, false));
    // The default slab is half as high as the cell, so the top corner drops from z = 10 to 5. With
    // the last argument true, the same corner stays at 10.
    EXPECT_EQ(transform.TransformPoint({10, 10, 10}), Vector3d(10, 10, 5));
    ASSERT_TRUE(Grid.GetCellShapeTransform({0, 0, 0}, transform, true));
    EXPECT_EQ(transform.TransformPoint({10, 10, 10}), Vector3d(10, 10, 10));
}

TEST_F(ModelGridTest, CopyAndMoveCarryEveryCell)
{
    Grid.SetCell({0, 0, 0}, Rgba(1, 2, 3, 4));
    Grid.SetCell({-128, 127, 5}, PerFace(9));
    ModelGrid copy;
    copy.CopyFrom(Grid);
    // Changing the source after the copy would show through if the two shared blocks. The key was
    // already written, so the source's modified bounds still equal the copy's below.
    Grid.SetCell({0, 0, 0}, Rgba(7, 7, 7, 7));
    bool bInside = false;
    EXPECT_EQ(copy.GetCellInfo({0, 0, 0}, bInside), Rgba(1, 2, 3, 4)) << "the copy is deep";
    EXPECT_EQ(copy.GetCellInfo({-128, 127, 5}, bInside), PerFace(9));
    EXPECT_EQ(copy.ModifiedKeyBounds, Grid.ModifiedKeyBounds);
    ASSERT_EQ(copy.Blocks.size(), 2u);
    EXPECT_NE(copy.Blocks[0].Block, Grid.Blocks[0].Block);

    ModelGrid moved;
    moved.Initialize({1, 1, 1});
    // The target already holds a block and other cell dimensions, all of which the move has to
    // replace.
    moved.SetCell({1, 1, 1}, Rgba(1, 1, 1, 1));
    moved = std::move(copy);
    EXPECT_EQ(moved.GetCellInfo({-128, 127, 5}, bInside), PerFace(9));
    EXPECT_EQ(moved.CellDimensions, Vector3d(10, 10, 10));
    // The source of the move is left with no blocks and an empty block table, so nothing is shared
    // between the two grids.
    EXPECT_TRUE(copy.Blocks.empty());
    EXPECT_EQ(copy.BlockTable.count(), 0u);
}
