/*
 * Checks which grid a component listens to and when it keeps collision chunks. The component has a
 * local grid and may be given an asset with its own; changes are forwarded from whichever is
 * active, and the fixture records the sender of each notification. Chunk data is reached through a
 * callback that runs only while the grid collider mode is on.
 */
#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridAsset.h"
#include "GridActor/ZVModelGridComponent.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkSet.h"

#include <gtest/gtest.h>

namespace
{
class ModelGridComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        Component = NewObject<UZVModelGridComponent>();
        Component->OnComponentGridModified.AddLambda([this](UZVModelGridComponent*, UZVModelGrid* Grid) { Notified.push_back(Grid); });
    }
    static void Fill(UZVModelGrid* Grid, const ZV::Vector3i& Key)
    {
        ZV::ModelGridCell Cell;
        Cell.CellType = ZV::EModelGridCellType::Filled;
        Grid->EditGrid([&](ZV::ModelGrid& G) { G.SetCell(Key, Cell); });
    }
    // Returns size_t(-1) when the callback never ran, so having no chunk set differs from having
    // one with zero chunks.
    size_t NumChunks() const
    {
        size_t Count = 0;
        bool bReached = false;
        Component->ProcessCollisionChunks([&](const ZV::ModelGridChunkSet& Set) {
            bReached = true;
            Count = Set.GetNumChunks();
        });
        return bReached ? Count : size_t(-1);
    }

    TObjectPtr<UZVModelGridComponent> Component;
    std::vector<UZVModelGrid*> Notified;
};

TEST_F(ModelGridComponentTest, ActiveAssetDecidesWhichGridChangesAreForwarded)
{
    UZVModelGrid* Local = Component->GetComponentGrid();
    Fill(Local, {0, 0, 0});
    ASSERT_EQ(Notified, std::vector<UZVModelGrid*>{Local});

    UZVModelGridAsset* Asset = NewObject<UZVModelGridAsset>();
    Notified.clear();
    // Switching the active grid is itself reported, once, with the asset's grid.
    Component->SetGridObjectAsset(Asset);
    EXPECT_EQ(Component->GetGrid(), Asset->GetGrid());
    EXPECT_EQ(Component->GetGridMaterials(), Asset->InternalMaterialSet);
    EXPECT_EQ(Notified, std::vector<UZVModelGrid*>{Asset->GetGrid()});

    Notified.clear();
    Fill(Local, {1, 0, 0});
    Fill(Asset->GetGrid(), {1, 0, 0});
    EXPECT_EQ(Notified, std::vector<UZVModelGrid*>{Asset->GetGrid()});

    Component->bIgnoreAsset = true;
    // The first call rebinds to the local grid and returns true; the second finds nothing to
    // change and returns false. The asset stays assigned throughout.
    EXPECT_TRUE(Component->UpdateAssetBinding());
    EXPECT_FALSE(Component->UpdateAssetBinding());
    EXPECT_EQ(Component->GetGridObjectAsset(), Asset);
    Notified.clear();
    Fill(Asset->GetGrid(), {2, 0, 0});
    Fill(Local, {2, 0, 0});
    EXPECT_EQ(Notified, std::vector<UZVModelGrid*>{Local});
}

TEST_F(ModelGridComponentTest, GridColliderKeepsPickingDataOfTheWholeGrid)
{
    UZVModelGrid* Grid = Component->GetGrid();
    Fill(Grid, {0, 0, 0});
    EXPECT_EQ(NumChunks(), size_t(-1));

    // The cell was filled before the mode changed, so switching has to build chunks from existing
    // contents and not just from later edits.
    Component->SetGridCollisionMode(EModelGridComponentCollisionMode::GridCollider);
    EXPECT_EQ(NumChunks(), 1u);
    Fill(Grid, {40, 0, 0});  // another block
    EXPECT_EQ(NumChunks(), 2u);
    bool bHit = false;
    Component->ProcessCollisionChunks([&](const ZV::ModelGridChunkSet& Set) {
        double Distance = 0;
        ZV::Vector3d Normal;
        ZV::Vector3i Key;
        // The ray starts at height 500 above x = y = 25 and points straight down, so it must meet
        // cell (0, 0, 0) and miss the one at X 40.
        bHit = Set.FindNearestRayHit(ZV::Ray3d{ZV::Vector3d(25, 25, 500), ZV::Vector3d(0, 0, -1)}, Distance, Normal, Key);
        EXPECT_EQ(Key, ZV::Vector3i(0, 0, 0));
    });
    EXPECT_TRUE(bHit);

    Component->SetGridCollisionMode(EModelGridComponentCollisionMode::NoCollision);
    EXPECT_EQ(NumChunks(), size_t(-1));
}
}
