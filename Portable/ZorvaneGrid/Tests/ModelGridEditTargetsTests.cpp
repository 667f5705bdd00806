/*
 * Checks which cells the grid edit modes pick and what their drags write. The picking tests ask
 * the machine for a preview, which hands over targets one by one without changing the grid, and
 * compare the keys with lists or counts worked out by hand. The drag tests instead run a mode
 * through a begin call and hit updates, then look at the occupied cells. Brush, fill and symmetry
 * settings stay in the machine between calls, so tests with several cases set them again for each
 * one.
 */
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridEditMachine.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace ZV
{
namespace
{

// Exposes the target list so that the collectors and the mirroring can be checked directly.
class InspectableEditMachine : public ModelGridEditMachine
{
public:
    using ModelGridEditMachine::MirrorTargets;
    using ModelGridEditMachine::Targets;
};

std::vector<Vector3i> KeysOf(const std::vector<ModelGridEditTarget>& targets)
{
    std::vector<Vector3i> keys;
    for (const ModelGridEditTarget& target : targets)
        keys.push_back(target.Key);
    return keys;
}

// A set drops duplicates, so a set as large as the list it came from proves that no key was
// reported twice. The tuple supplies the ordering that std::set needs.
std::set<std::tuple<int, int, int>> KeySet(const std::vector<Vector3i>& keys)
{
    std::set<std::tuple<int, int, int>> set;
    for (const Vector3i& key : keys)
        set.insert({key.x, key.y, key.z});
    return set;
}

class ModelGridEditTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Grid.Initialize(Vector3d(1, 1, 1));
        Machine.Initialize(Grid);
    }

    // The callback fills a local list through a reference, so this relies on PreviewTargets making
    // its calls before it returns, not later.
    std::vector<ModelGridEditTarget> Preview(int32_t mode, const Vector3i& key, const Vector3d& normal = Vector3d::UnitZ())
    {
        std::vector<ModelGridEditTarget> targets;
        Machine.PreviewTargets(mode, key, Vector3d(), normal, [&](const ModelGridEditTarget& t) { targets.push_back(t); });
        return targets;
    }

    // Both corners are inclusive: (0, 0, 0) to (2, 2, 0) gives 3 x 3 x 1 = 9 cells. Writing
    // straight to the grid keeps the setup apart from the edits under test.
    void Fill(const Vector3i& low, const Vector3i& high, EModelGridCellType type = EModelGridCellType::Filled)
    {
        for (int z = low.z; z <= high.z; ++z)
            for (int y = low.y; y <= high.y; ++y)
                for (int x = low.x; x <= high.x; ++x)
                    Grid.SetCell(Vector3i(x, y, z), ModelGridCell::MakeDefault(type));
    }

    // Looks at x and y from -8 to 7 only; occupied cells outside that window are not counted.
    int CountOccupied(int z) const
    {
        int count = 0;
        for (int y = -8; y < 8; ++y)
            for (int x = -8; x < 8; ++x)
                count += Grid.IsCellEmpty(Vector3i(x, y, z)) ? 0 : 1;
        return count;
    }

    ModelGrid Grid;
    InspectableEditMachine Machine;
};

TEST_F(ModelGridEditTargetsTest, RoundBrushNeedsTwoCornersInsideItsRadius)
{
    Machine.SetBrush(1.0, ModelGridEditSettings::BrushRound);
    // The hit key leads the list and appears again at its place in the brush window, which is
    // listed with y changing slowest. Seen from the centre of the hit cell, (1, 0, 0) has two
    // corners at distance 0.71, while the diagonal (1, 1, 0) has one there and the next at 1.58,
    // so the diagonals are left out.
    const std::vector<Vector3i> expected = {{0, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(KeysOf(Preview(ModelGridEditModes::ModelBrush2D, Vector3i(0, 0, 0))), expected);

    Machine.SetWorkPlaneNormal(Vector3d(1, 0, 0));
    const std::vector<Vector3i> inPlaneX = {{0, 0, 0}, {0, 0, -1}, {0, -1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(KeysOf(Preview(ModelGridEditModes::PaintBrush2D, Vector3i(0, 0, 0))), inPlaneX);
}

TEST_F(ModelGridEditTargetsTest, BrushWindowsAreClippedToTheGrid)
{
    struct Case
    {
        int32_t Mode;
        double Size;
        int32_t Shape;
        Vector3i Key;
        std::size_t Expected;  // the hit key comes first, so it is counted once more
    };
    // A square of size 1.0 reaches one cell each way, 3 x 3. At x = 127, the last key, size 2.0
    // keeps x 125 to 127, hence 3 x 5. A huge size ends at the full 256 x 256 layer, and a
    // negative one leaves just the hit cell. In 3D, the lowest corner keeps 2 x 2 x 2 cells, and
    // around x = 500 no window cell lies in the grid, so the hit key stands alone.
    const Case cases[] = {
        {ModelGridEditModes::ModelBrush2D, 1.0, ModelGridEditSettings::BrushSquare, {0, 0, 0}, 1 + 9},
        {ModelGridEditModes::ModelBrush2D, 2.0, ModelGridEditSettings::BrushSquare, {127, 0, 0}, 1 + 3 * 5},
        {ModelGridEditModes::ModelBrush2D, 1e12, ModelGridEditSettings::BrushSquare, {0, 0, 0}, 1 + 256 * 256},
        {ModelGridEditModes::ModelBrush2D, -3.0, ModelGridEditSettings::BrushSquare, {0, 0, 0}, 1 + 1},
        {ModelGridEditModes::ModelBrush3D, 1.0, ModelGridEditSettings::BrushRound, {0, 0, 0}, 1 + 7},
        {ModelGridEditModes::ModelBrush3D, 1.0, ModelGridEditSettings::BrushSquare, {-128, -128, -128}, 1 + 8},
        {ModelGridEditModes::ModelBrush3D, 1.0, ModelGridEditSettings::BrushSquare, {500, 0, 0}, 1},
    };
    for (const Case& c : cases)
    {
        Machine.SetBrush(c.Size, c.Shape);
        EXPECT_EQ(Preview(c.Mode, c.Key).size(), c.Expected) << "mode " << c.Mode << " size " << c.Size;
    }
}

TEST_F(ModelGridEditTargetsTest, RectangleLiesInTheStartLayer)
{
    Machine.BeginModelRect2D();
    Machine.SetStartHit(Vector3i(0, 0, 0), Vector3d(), Vector3d::UnitZ());
    // The z of 5 is ignored: x 0 to 3 and y 0 to 2 give 4 x 3 = 12 cells in the layer of the start
    // hit.
    Machine.UpdateHit(Vector3i(3, 2, 5), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(0), 12);
    EXPECT_EQ(CountOccupied(5), 0);
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(3, 2, 0)));
}

TEST_F(ModelGridEditTargetsTest, SymmetryMirrorsSortsAndMergesTargets)
{
    struct Case
    {
        ModelGridSymmetryAxis X;
        ModelGridSymmetryAxis Y;
        Vector3i Key;
        std::vector<Vector3i> Expected;
    };
    // An axis holds a switch, an origin and a flag for the mirror rule. With false and origin 0, x
    // becomes -1 - x, so 3 goes to -4. With true it becomes 2 * origin - x: around origin 0 the
    // key 0 maps onto itself and the two targets merge, while origin 2 sends it to 4. Two axes
    // turn one key into four. Results are sorted by x, then y, so the original need not come
    // first.
    const Case cases[] = {
        {{true, 0, false}, {}, {0, 0, 0}, {{-1, 0, 0}, {0, 0, 0}}},
        {{true, 0, false}, {}, {3, 1, 0}, {{-4, 1, 0}, {3, 1, 0}}},
        {{true, 0, true}, {}, {0, 0, 0}, {{0, 0, 0}}},
        {{true, 2, true}, {}, {0, 0, 0}, {{0, 0, 0}, {4, 0, 0}}},
        {{true, 0, false}, {true, 0, false}, {2, 5, 0}, {{-3, -6, 0}, {-3, 5, 0}, {2, -6, 0}, {2, 5, 0}}},
        {{}, {true, 0, false}, {2, 5, 0}, {{2, -6, 0}, {2, 5, 0}}},
    };
    for (const Case& c : cases)
    {
        Machine.SetSymmetry(c.X, c.Y);
        Machine.Targets = {{c.Key}};
        Machine.MirrorTargets();
        EXPECT_EQ(KeysOf(Machine.Targets), c.Expected);
    }

    Machine.SetSymmetry({true, 0, false}, {true, 0, false});
    Machine.Targets = {{Vector3i(2, 5, 0)}};
    Machine.MirrorTargets();
    ASSERT_EQ(Machine.Targets.size(), 4u);
    // Sorting puts (-3, -6, 0), mirrored on both axes, first and the original (2, 5, 0) last. A
    // mirrored target remembers the key it came from; the original has no source.
    EXPECT_TRUE(Machine.Targets[0].bMirroredX && Machine.Targets[0].bMirroredY);
    EXPECT_EQ(Machine.Targets[0].SourceKey, Vector3i(2, 5, 0));
    EXPECT_FALSE(Machine.Targets[3].bMirroredX || Machine.Targets[3].bMirroredY);
    EXPECT_FALSE(Machine.Targets[3].HasSourceKey());
}

TEST_F(ModelGridEditTargetsTest, FloodFillCoversTheMatchingRegionOfTheLayer)
{
    // In an empty grid the matching region is the whole layer, 256 x 256 = 65536 keys. Unlike in
    // the brush lists, the hit key is not repeated.
    const std::vector<Vector3i> emptyLayer = KeysOf(Preview(ModelGridEditModes::ModelFloodFill2D, Vector3i(0, 0, 0)));
    EXPECT_EQ(emptyLayer.size(), 65536u);
    EXPECT_EQ(KeySet(emptyLayer).size(), 65536u);

    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 0));
    Fill(Vector3i(3, 3, 0), Vector3i(3, 3, 0));  // touches the slab only diagonally
    Fill(Vector3i(0, 0, 1), Vector3i(0, 0, 1));  // another layer
    const std::vector<Vector3i> slab = KeysOf(Preview(ModelGridEditModes::ModelFloodFill2D, Vector3i(1, 1, 0)));
    EXPECT_EQ(slab.size(), 9u);
    EXPECT_EQ(KeySet(slab).size(), 9u);
    EXPECT_EQ(slab.front(), Vector3i(1, 1, 0));

    EXPECT_EQ(Preview(ModelGridEditModes::ModelFloodFill2D, Vector3i(400, 0, 0)).size(), 1u);
}

TEST_F(ModelGridEditTargetsTest, FillVolumeFollowsFaceNeighboursOnly)
{
    // This block has 2 x 2 x 3 = 12 cells. The single cell added next shares no face with it, so
    // the fill must stop short of it.
    Fill(Vector3i(0, 0, 0), Vector3i(1, 1, 2));
    Fill(Vector3i(2, 2, 3), Vector3i(2, 2, 3));  // touches only along an edge
    const std::vector<Vector3i> volume = KeysOf(Preview(ModelGridEditModes::PaintFillVolume, Vector3i(0, 0, 0)));
    EXPECT_EQ(volume.size(), 12u);
    EXPECT_EQ(KeySet(volume).size(), 12u);
}

TEST_F(ModelGridEditTargetsTest, ConnectedLayerAndItsBorderAndInterior)
{
    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 0));
    struct Case
    {
        int32_t FillMode;
        std::size_t Expected;
    };
    // The hit (0, 0, 0) is a border cell of the 3 x 3 layer. The interior is the surrounded cell
    // (1, 1, 0) alone, so in that mode the hit key is not among the targets.
    for (const Case c : {Case{ModelGridEditSettings::FillAll, 9}, Case{ModelGridEditSettings::FillInterior, 1},
                         Case{ModelGridEditSettings::FillBorder, 8}})
    {
        Machine.SetFillOptions(c.FillMode, 0, 0);
        const std::vector<Vector3i> keys = KeysOf(Preview(ModelGridEditModes::ModelConnected, Vector3i(0, 0, 0)));
        EXPECT_EQ(keys.size(), c.Expected) << "fill mode " << c.FillMode;
        EXPECT_EQ(KeySet(keys).size(), c.Expected);
        // EXPECT_EQ lets the test go on after a mismatch, and front() on an empty vector is
        // undefined.
        if (c.FillMode == ModelGridEditSettings::FillInterior && !keys.empty())
        {
            EXPECT_EQ(keys.front(), Vector3i(1, 1, 0));
        }
    }
}

TEST_F(ModelGridEditTargetsTest, ConnectedLayerSkipsCoveredAndUnfilledCells)
{
    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 0));
    Fill(Vector3i(2, 2, 1), Vector3i(2, 2, 1));                        // covers (2, 2, 0)
    Fill(Vector3i(0, 2, 0), Vector3i(0, 2, 0), EModelGridCellType::Ramp);  // part of the layer, not Filled
    EXPECT_EQ(Preview(ModelGridEditModes::ModelConnected, Vector3i(0, 0, 0)).size(), 8u);
    // With 1 as the last option, cells that are not Filled are left out as well, so the ramp drops
    // out of the 8.
    Machine.SetFillOptions(ModelGridEditSettings::FillAll, 0, 1);
    EXPECT_EQ(Preview(ModelGridEditModes::ModelConnected, Vector3i(0, 0, 0)).size(), 7u);
}

TEST_F(ModelGridEditTargetsTest, ConnectedOnAnEmptyCellTargetsTheLayerAboveWithSources)
{
    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 0));
    // The hit is the empty cell on top of the slab, so the targets lie in its layer and each one
    // names the occupied cell below as its source.
    const std::vector<ModelGridEditTarget> targets = Preview(ModelGridEditModes::ModelConnected, Vector3i(1, 1, 1));
    ASSERT_EQ(targets.size(), 9u);
    EXPECT_EQ(targets[0].Key, Vector3i(1, 1, 1));
    for (const ModelGridEditTarget& target : targets)
    {
        EXPECT_EQ(target.Key.z, 1);
        EXPECT_EQ(target.SourceKey, target.Key - Vector3i(0, 0, 1));
    }
    EXPECT_EQ(KeySet(KeysOf(targets)).size(), 9u);

    EXPECT_EQ(Preview(ModelGridEditModes::ModelConnected, Vector3i(5, 5, 5)).size(), 1u) << "nothing below: only the hit";
}

TEST_F(ModelGridEditTargetsTest, CloneFillCopiesTheCellsBelow)
{
    ModelGridCell ramp = ModelGridCell::MakeDefault(EModelGridCellType::Ramp);
    ramp.Color = {1, 2, 3, 255};
    Grid.SetCell(Vector3i(0, 0, 0), ramp);
    Fill(Vector3i(1, 0, 0), Vector3i(1, 0, 0));
    Machine.SetFillOptions(ModelGridEditSettings::FillAll, ModelGridEditSettings::FillOperationClone, 0);
    Machine.BeginModelConnected(false);
    // Without extrusion a single hit update applies the edit, and no start hit is needed.
    Machine.UpdateHit(Vector3i(0, 0, 1), Vector3d(), Vector3d::UnitZ());

    bool bInside = false;
    EXPECT_EQ(Grid.GetCellInfo(Vector3i(0, 0, 1), bInside), ramp);
    EXPECT_EQ(Grid.GetCellInfo(Vector3i(1, 0, 1), bInside).CellType, EModelGridCellType::Filled);
}

TEST_F(ModelGridEditTargetsTest, ExtrusionFollowsTheDragAndUndoesItsLastDrawing)
{
    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 0));
    Machine.BeginChange();
    Machine.SetStartHit(Vector3i(1, 1, 0), Vector3d(), Vector3d::UnitZ());
    ASSERT_TRUE(Machine.BeginModelConnected(true));
    // The drag is measured from the layer of the start hit: z = 0 to z = 2 draws layers 1 and 2.
    Machine.UpdateHit(Vector3i(0, 0, 2), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(1), 9);
    EXPECT_EQ(CountOccupied(2), 9);
    EXPECT_EQ(CountOccupied(3), 0);

    Machine.UpdateHit(Vector3i(0, 0, 1), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(1), 9);
    EXPECT_EQ(CountOccupied(2), 0) << "the previous drag was undone";

    Machine.UpdateHit(Vector3i(0, 0, -1), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(1), 0) << "a drag back to the layer under the start adds nothing";
    EXPECT_EQ(CountOccupied(-1), 0);

    Machine.UpdateHit(Vector3i(0, 0, 1), Vector3d(), Vector3d::UnitZ());
    Machine.EndMode();
    const std::unique_ptr<ModelGridDelta> delta = Machine.EndChange();
    ASSERT_NE(delta, nullptr);
    // Just the nine cells of the last drawing are recorded; the second layer of the first drag was
    // undone and leaves no entries.
    EXPECT_EQ(delta->Keys.size(), 9u);
}

TEST_F(ModelGridEditTargetsTest, ErasingExtrusionRemovesLayersTowardTheDrag)
{
    Fill(Vector3i(0, 0, 0), Vector3i(2, 2, 2));
    Machine.SetEditType(ModelGridEditSettings::EditErase);
    Machine.BeginChange();
    Machine.SetStartHit(Vector3i(1, 1, 2), Vector3d(), Vector3d::UnitZ());
    Machine.BeginModelConnected(true);
    Machine.UpdateHit(Vector3i(1, 1, 2), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(2), 9) << "no drag, no erasure";
    // Erasing begins with the start layer itself and takes as many layers as the drag is long.
    // From z = 2 to z = 0 that is two, layers 2 and 1, so the layer of the final hit stays.
    Machine.UpdateHit(Vector3i(1, 1, 0), Vector3d(), Vector3d::UnitZ());
    EXPECT_EQ(CountOccupied(2), 0);
    EXPECT_EQ(CountOccupied(1), 0);
    EXPECT_EQ(CountOccupied(0), 9);
}

TEST_F(ModelGridEditTargetsTest, PreviewNeitherAppliesNorMovesTheHits)
{
    Machine.SetStartHit(Vector3i(4, 4, 4), Vector3d(), Vector3d::UnitZ());
    Machine.BeginModelRect2D();
    const std::vector<Vector3i> keys = KeysOf(Preview(ModelGridEditModes::ModelSingle, Vector3i(9, 9, 9)));
    EXPECT_EQ(keys, std::vector<Vector3i>{Vector3i(9, 9, 9)});
    EXPECT_TRUE(Preview(ModelGridEditModes::ModelRect2D, Vector3i(9, 9, 9)).empty()) << "drag shapes have no preview";
    EXPECT_TRUE(Grid.IsCellEmpty(Vector3i(9, 9, 9)));

    // Draws from the start hit (4, 4, 4). Had a preview moved the start to (9, 9, 9), the
    // rectangle would lie in layer 9 and both cells would stay empty.
    Machine.UpdateHit(Vector3i(5, 4, 4), Vector3d(), Vector3d::UnitZ());
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(4, 4, 4))) << "the start hit survived the preview";
    EXPECT_FALSE(Grid.IsCellEmpty(Vector3i(5, 4, 4)));
}

} // namespace
} // namespace ZV
