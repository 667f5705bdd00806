// Grids into engine dynamic meshes through the grid mesher.

#include "ZVModelGridToDynamicMesh.h"
#include "ZVDynamicMeshChunkBuilder.h"
#include "ZVExpectSameGridMeshes.h"
#include "ZVTaskParallelForBackend.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/ProgressCancel.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

namespace
{
// Every indexed material maps to one id.
class FFixedMaterialMap : public ZV::IModelGridMaterialMap
{
public:
    // The answer ignores both arguments, so a triangle that carries another id shows that the map
    // was not asked.
    int32_t GetMaterialIndex(ZV::EModelGridCellMaterialType, uint32_t) const override { return 7; }
};

// Indexed materials map by their colour, so that neighbouring cells get different ids.
class FColorMaterialMap : public ZV::IModelGridMaterialMap
{
public:
    // The shift drops the low eight bits of the word and the remainder keeps the id within 0 to 4.
    // A word of 0x0C00, for example, gives 12 and then 2; words that differ only in their low byte
    // share an id.
    int32_t GetMaterialIndex(ZV::EModelGridCellMaterialType, uint32_t ColorWord) const override { return int32_t((ColorWord >> 8) % 5); }
};

/** The mesh the conversion gave when every block was built as its own dynamic mesh and the block
    meshes were appended one by one: the reference the bulk write must reproduce. */
FDynamicMesh3 AppendBlockMeshes(const ZV::ModelGrid& Grid, bool bWithMaterialIDs, bool bWithUVs, std::shared_ptr<const ZV::IModelGridMaterialMap> Materials)
{
    // The factory takes the UV flag first and the material flag second, the reverse of this
    // function's parameters. Both are bools, so a swap would compile without complaint.
    FZVDynamicMeshChunkBuilderFactory Factory(bWithUVs, bWithMaterialIDs);
    ZV::ModelGridMesher Mesher;
    Mesher.Initialize(Grid.CellDimensions, Factory);
    Mesher.SetMaterialSet(std::move(Materials));
    // The boxes of the lowest and highest modified cells together span the whole used part of the
    // grid, so meshing that one box reaches each modified cell.
    const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(0);
    ZV::AxisBox3d Box;
    Box.Contain(Grid.GetCellBox(Keys.Min));
    Box.Contain(Grid.GetCellBox(Keys.Max));
    Mesher.AppendMeshForBox(Grid, Box, [](uint64_t) {});
    FDynamicMesh3 Mesh;
    // The layers are enabled before the first append so that the visitor has somewhere to put
    // groups, normals and colours. The material layer follows the flag, because the comparison
    // also has to hold for meshes without one.
    Mesh.EnableTriangleGroups(0);
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    if (bWithMaterialIDs)
        Mesh.Attributes()->EnableMaterialID();
    FZVAppendChunkMeshVisitor Visitor(Mesh);
    Mesher.ForEachChunkMesh(Visitor);
    return Mesh;
}

// Google Test builds a new fixture object for each test, so each starts from an unmodified grid
// with cells of 10 units a side.
class ZVModelGridToDynamicMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        Grid.Initialize(ZV::Vector3d(10, 10, 10));
    }
    // The cell gets an indexed material so that the material map is consulted for it. A failed
    // assertion here leaves only this helper, not the calling test.
    void Fill(const ZV::Vector3i& Key)
    {
        ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        Cell.MaterialType = ZV::EModelGridCellMaterialType::RGBColorPlusIndex;
        ASSERT_TRUE(Grid.SetCell(Key, Cell));
    }

    ZV::ModelGrid Grid;
};

// Two cells have twelve faces, and the two that touch are hidden: ten quads of two triangles each
// make 20. With 10-unit cells at X keys 0 and 1, the bounds run from 0 to 20 along X and from 0 to
// 10 along Y and Z.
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
    // These are fatal assertions because the lines below dereference the attribute set and its
    // layers.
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

// The vertex appended beforehand must be gone afterwards, although the grid has no cells to put in
// its place.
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
    // Cancelled before the call, so the conversion meets the request from the start. The grid
    // holds a cell, so an empty result comes from the cancellation and not from a lack of input.
    Progress.Cancel();
    FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(Grid, Mesh, true, false, &Progress);
    EXPECT_EQ(Mesh.TriangleCount(), 0);
    ASSERT_TRUE(Mesh.HasAttributes());
    EXPECT_TRUE(Mesh.Attributes()->HasPrimaryColors());
    EXPECT_TRUE(Mesh.Attributes()->HasMaterialID());
}

TEST_F(ZVModelGridToDynamicMeshTest, GivesTheMeshOfTheBlockMeshesAppendedOneByOne)
{
    // A slab across four blocks: solid runs whose shared faces are hidden, every shape, plain,
    // indexed and per-face materials, and cut corners that the mesher appends through the builder.
    const ZV::EModelGridCellType Types[] = {ZV::EModelGridCellType::Filled, ZV::EModelGridCellType::Filled, ZV::EModelGridCellType::Slab,
                                            ZV::EModelGridCellType::Ramp, ZV::EModelGridCellType::Corner, ZV::EModelGridCellType::Pyramid,
                                            ZV::EModelGridCellType::Cylinder, ZV::EModelGridCellType::ParametricCornerCut};
    const ZV::EModelGridCellMaterialType Materials[] = {ZV::EModelGridCellMaterialType::RGBAColor, ZV::EModelGridCellMaterialType::RGBColorPlusIndex,
                                                        ZV::EModelGridCellMaterialType::PerFaceColors};
    for (int32 X = 12; X < 20; ++X)
        for (int32 Y = 13; Y < 19; ++Y)
            for (int32 Z = 0; Z < 3; ++Z)
            {
                // The bottom layer is solid, and so is each column whose X + Y divides by three.
                // Elsewhere the shape comes from the table: X 12, Y 13, Z 1 gives 100 % 8 = 4, a
                // corner.
                const bool bSolid = Z == 0 || (X + Y) % 3 == 0;
                ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(bSolid ? ZV::EModelGridCellType::Filled : Types[unsigned(X * 5 + Y * 3 + Z) % 8]);
                Cell.MaterialType = Materials[unsigned(X + 2 * Y + Z) % 3];
                // The green value goes past 255 and wraps in the cast: Y 13 gives 320, stored as
                // 64, and Y 18 gives 420, stored as 164. The six rows still get different greens.
                Cell.Color = ZV::ModelGridColor{uint8_t(X * 10), uint8_t(Y * 20 + 60), uint8_t(Z * 40), 3};
                ASSERT_TRUE(Grid.SetCell(ZV::Vector3i(X, Y, Z), Cell));
            }
    const auto MaterialMap = std::make_shared<FColorMaterialMap>();
    // The four flag combinations are each compared with their own reference mesh, since leaving
    // out a layer must not change the rest.
    for (const bool bWithMaterialIDs : {true, false})
        for (const bool bWithUVs : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "material ids " << bWithMaterialIDs << ", UVs " << bWithUVs);
            FDynamicMesh3 Converted;
            ConvertModelGridToDynamicMesh(Grid, Converted, bWithMaterialIDs, bWithUVs, MaterialMap, nullptr);
            ZVGridMeshTest::ExpectSameMeshes(AppendBlockMeshes(Grid, bWithMaterialIDs, bWithUVs, MaterialMap), Converted);
            EXPECT_TRUE(Converted.CheckValidity());
        }
}
}
