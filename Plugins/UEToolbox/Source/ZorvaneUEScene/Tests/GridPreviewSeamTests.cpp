// The grid preview mesh is one welded surface even where cells meet across chunk boundaries.

#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneUESceneTestEngine.h"

namespace
{
class GridPreviewSeamTest : public ZorvaneUESceneTest::FEngineTest
{
protected:
    void SetUp() override
    {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        FEngineTest::SetUp();
    }
};

TEST_F(GridPreviewSeamTest, CellsAcrossAChunkSeamGiveOneClosedMesh)
{
    UZVModelGrid* Grid = NewObject<UZVModelGrid>();
    // Keys 15 and 16 lie in neighbouring 16-cell blocks; 16 and (16, 16) add a corner where four meet.
    Grid->EditGrid([](ZV::ModelGrid& G) {
        for (const ZV::Vector3i& Key : {ZV::Vector3i(15, 15, 0), ZV::Vector3i(16, 15, 0), ZV::Vector3i(15, 16, 0), ZV::Vector3i(16, 16, 0)})
        {
            G.SetCell(Key, ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled));
        }
    });
    UE::Geometry::FDynamicMesh3 Mesh;
    std::vector<UMaterialInterface*> Materials;
    BuildGridPreviewMesh(*Grid, nullptr, Mesh, Materials);
    EXPECT_EQ(Mesh.TriangleCount(), 32);
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_TRUE(Mesh.IsCompact());
    EXPECT_TRUE(Mesh.CheckValidity());
}
}
