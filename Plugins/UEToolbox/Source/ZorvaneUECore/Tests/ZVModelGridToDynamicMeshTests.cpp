// Grids into engine dynamic meshes through the grid mesher.

#include "ZVModelGridToDynamicMesh.h"
#include "ZVTaskParallelForBackend.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/ProgressCancel.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

namespace
{
// Every indexed material maps to one id.
class FFixedMaterialMap : public ZV::IModelGridMaterialMap
{
public:
    int32_t GetMaterialIndex(ZV::EModelGridCellMaterialType, uint32_t) const override { return 7; }
};

class ZVModelGridToDynamicMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        Grid.Initialize(ZV::Vector3d(10, 10, 10));
    }
    void Fill(const ZV::Vector3i& Key)
    {
        ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        Cell.MaterialType = ZV::EModelGridCellMaterialType::RGBColorPlusIndex;
        ASSERT_TRUE(Grid.SetCell(Key, Cell));
    }

    ZV::ModelGrid Grid;
};

TEST_F(ZVModelGridToDynamicMeshTest, TwoFilledCellsGiveTheirOuterFacesWithColoursAndMaterials)
{
    Fill(ZV::Vector3i(0, 0, 0));
    Fill(ZV::Vector3i(1, 0, 0));
    FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(Grid, Mesh, true, true, std::make_shared<FFixedMaterialMap>(), nullptr);

    EXPECT_EQ(Mesh.TriangleCount(), 20);  // ten outer quads; the shared face is hidden
    const FAxisAlignedBox3d Bounds = Mesh.GetBounds();
    EXPECT_EQ(Bounds.Min, FVector3d(0, 0, 0));
    EXPECT_EQ(Bounds.Max, FVector3d(20, 10, 10));
    ASSERT_TRUE(Mesh.HasTriangleGroups() && Mesh.HasAttributes());
    const FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    ASSERT_TRUE(Attributes.HasMaterialID() && Attributes.HasPrimaryColors());
    ASSERT_GE(Attributes.NumUVLayers(), 1);
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        EXPECT_EQ(Attributes.GetMaterialID()->GetValue(T), 7) << "triangle " << T;
        EXPECT_TRUE(Attributes.PrimaryColors()->IsSetTriangle(T)) << "triangle " << T;
        EXPECT_TRUE(Attributes.PrimaryNormals()->IsSetTriangle(T)) << "triangle " << T;
        EXPECT_TRUE(Attributes.PrimaryUV()->IsSetTriangle(T)) << "triangle " << T;
    }
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST_F(ZVModelGridToDynamicMeshTest, TheTargetIsReplacedAndAnUntouchedGridGivesAnEmptyMesh)
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(1, 2, 3));
    ConvertModelGridToDynamicMesh(Grid, Mesh, false, false, nullptr);
    EXPECT_EQ(Mesh.VertexCount(), 0);
    EXPECT_TRUE(Mesh.HasTriangleGroups());
    EXPECT_FALSE(Mesh.Attributes()->HasMaterialID());
}

TEST_F(ZVModelGridToDynamicMeshTest, CancellationLeavesTheTargetEmptyWithItsParts)
{
    Fill(ZV::Vector3i(0, 0, 0));
    FProgressCancel Progress;
    Progress.Cancel();
    FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(Grid, Mesh, true, false, &Progress);
    EXPECT_EQ(Mesh.TriangleCount(), 0);
    ASSERT_TRUE(Mesh.HasAttributes());
    EXPECT_TRUE(Mesh.Attributes()->HasPrimaryColors());
    EXPECT_TRUE(Mesh.Attributes()->HasMaterialID());
}
}
