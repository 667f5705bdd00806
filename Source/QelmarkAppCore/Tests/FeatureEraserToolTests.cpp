// The "Feature Eraser" tool end to end on the headless application: what accept writes (a closed
// mesh, a new UV island in free texture space, the island painted orange) as one undo step that
// undo takes back whole, what cancel leaves, who may start the tool, and the commands and settings
// that rebuild the fill region.

#include "FeatureEraserFixture.h"

#include "MeshScene/SceneHistoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace UE::Geometry;
using namespace FeatureEraserTest;

namespace
{
/** UV bounds of the triangles whose UVs all lie right of the original layout: the new island. */
struct FIsland
{
    int32 Triangles = 0;
    FVector2d Min = FVector2d(1e9, 1e9), Max = FVector2d(-1e9, -1e9);
};

FIsland FindIsland(const FDynamicMesh3& Mesh)
{
    FIsland Island;
    const FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        if (!UVs->IsSetTriangle(Tid))
            continue;
        FVector2f C[3];
        UVs->GetTriElements(Tid, C[0], C[1], C[2]);
        if (std::min({C[0].X, C[1].X, C[2].X}) <= UMax + 1e-4)
            continue;
        ++Island.Triangles;
        for (const FVector2f& P : C)
        {
            Island.Min = FVector2d(std::min(Island.Min.X, double(P.X)), std::min(Island.Min.Y, double(P.Y)));
            Island.Max = FVector2d(std::max(Island.Max.X, double(P.X)), std::max(Island.Max.Y, double(P.Y)));
        }
    }
    return Island;
}

int32 CountUnsetUVTriangles(const FDynamicMesh3& Mesh)
{
    int32 Count = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
        Count += !Mesh.Attributes()->PrimaryUV()->IsSetTriangle(Tid);
    return Count;
}
} // namespace

TEST_F(FFeatureEraserFixture, AcceptWritesAClosedMeshWithAnOrangeIslandAsOneUndoStep)
{
    UDynamicMeshSO* Object = AddBoxWithPatch(256, 256);
    const FDynamicMesh3 Before = MeshOf(Object);
    const FImage TextureBefore = MaterialOf(Object)->BaseColorImage;
    std::vector<int32> SelectionBefore;
    Object->GetSelectedTriangles(SelectionBefore);
    ASSERT_GE(SelectionBefore.size(), 4u);

    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    EXPECT_TRUE(Tool->CanAccept());
    EXPECT_FALSE(Tool->GetFillTriangles().empty());
    EXPECT_FALSE(Object->IsVisible());
    // Nothing reaches the object before accept.
    EXPECT_EQ(MeshOf(Object).TriangleCount(), Before.TriangleCount());
    const int32 Steps = NumTransactions();
    Accept();

    EXPECT_TRUE(Object->IsVisible());
    const FDynamicMesh3 After = MeshOf(Object);
    EXPECT_EQ(CountBoundaryEdges(After), 0);
    EXPECT_EQ(CountUnsetUVTriangles(After), 0);
    const FIsland Island = FindIsland(After);
    EXPECT_GT(Island.Triangles, 0);
    // Right of the layout (more room there than above), one margin and 8 texels off, inside 0..1.
    EXPECT_NEAR(Island.Min.X, UMax + 0.02 + 8.0 / 256, 1e-4);
    EXPECT_NEAR(Island.Min.Y, 8.0 / 256, 1e-4);
    EXPECT_LE(Island.Max.X, 1.0);
    EXPECT_LE(Island.Max.Y, 1.0);

    const FImage& Texture = MaterialOf(Object)->BaseColorImage;
    const FVector2d Mid = (Island.Min + Island.Max) * 0.5;
    EXPECT_EQ(PixelOf(Texture, int32(Mid.X * 256), int32(Mid.Y * 256)), FColor(255, 128, 0, 255));
    EXPECT_EQ(PixelOf(Texture, 20, 20), FColor(90, 90, 90, 255));

    ASSERT_EQ(NumTransactions(), Steps + 1);
    const FChangeHistoryTransaction& Step = History()->GetTransactions().back();
    EXPECT_EQ(Step.Description.ToString(), "Feature Eraser");
    ASSERT_EQ(Step.Records.size(), 3u);
    EXPECT_EQ(Step.Records[0].Description.ToString(), "Clear Selection");
    EXPECT_EQ(Step.Records[1].Description.ToString(), "Feature Eraser");
    EXPECT_EQ(Step.Records[2].Description.ToString(), "Paint Island");

    History()->Undo();
    Frame();
    const FDynamicMesh3 Undone = MeshOf(Object);
    EXPECT_EQ(Undone.TriangleCount(), Before.TriangleCount());
    EXPECT_EQ(Undone.VertexCount(), Before.VertexCount());
    EXPECT_EQ(FindIsland(Undone).Triangles, 0);
    EXPECT_EQ(MaterialOf(Object)->BaseColorImage.RawData, TextureBefore.RawData);
    std::vector<int32> SelectionUndone;
    Object->GetSelectedTriangles(SelectionUndone);
    std::sort(SelectionUndone.begin(), SelectionUndone.end());
    std::sort(SelectionBefore.begin(), SelectionBefore.end());
    EXPECT_EQ(SelectionUndone, SelectionBefore);
}

TEST_F(FFeatureEraserFixture, CancelAndCompleteLeaveTheObjectAndItsTextureUntouched)
{
    for (const bool bCancel : {true, false})
    {
        UDynamicMeshSO* Object = AddBoxWithPatch();
        const FDynamicMesh3 Before = MeshOf(Object);
        const FImage TextureBefore = MaterialOf(Object)->BaseColorImage;
        UQKFeatureEraserTool* Tool = StartEraser();
        ASSERT_NE(Tool, nullptr);
        const int32 Steps = NumTransactions();
        if (bCancel)
            Tools->CancelOrCompleteActiveTool(true);
        else
            Tools->GetToolManager()->DeactivateTool(EToolSide::Mouse, EToolShutdownType::Completed);
        Frame();
        EXPECT_EQ(NumTransactions(), Steps) << bCancel;
        EXPECT_TRUE(Object->IsVisible());
        EXPECT_EQ(MeshOf(Object).TriangleCount(), Before.TriangleCount());
        EXPECT_EQ(MaterialOf(Object)->BaseColorImage.RawData, TextureBefore.RawData);
        EXPECT_TRUE(Object->HasElementSelection());
    }
}

TEST_F(FFeatureEraserFixture, TheToolNeedsOneObjectWithATriangleSelection)
{
    AddBoxWithPatch(64, 64, false);
    EXPECT_EQ(StartEraser(), nullptr);
}

TEST_F(FFeatureEraserFixture, GrowShrinkAndTheFillSettingsRebuildTheRegion)
{
    AddBoxWithPatch();
    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    const std::vector<int32> Start = Tool->GetEraseSelection();
    const size_t FillAtStart = Tool->GetFillTriangles().size();

    Tool->GrowSelection();
    EXPECT_FALSE(Tool->CanAccept()) << "nothing to accept while the region is rebuilt";
    ASSERT_TRUE(WaitForFillRegion(Tool));
    const std::vector<int32> Grown = Tool->GetEraseSelection();
    EXPECT_GT(Grown.size(), Start.size());
    EXPECT_TRUE(std::includes(Grown.begin(), Grown.end(), Start.begin(), Start.end()));
    EXPECT_GT(Tool->GetFillTriangles().size(), FillAtStart);
    EXPECT_TRUE(Tool->CanAccept());
    Tool->ShrinkSelection();
    ASSERT_TRUE(WaitForFillRegion(Tool));
    EXPECT_LT(Tool->GetEraseSelection().size(), Grown.size());
    EXPECT_TRUE(Tool->CanAccept());

    // A watched setting rebuilds at the next tick: half the density, half the island.
    const FIsland Full = FindIsland(*Tool->GetFillMesh());
    Tool->Settings->UVDensityScale = 0.5f;
    Frame();
    // The rebuild starts at that tick; on a quiet machine it may also have delivered within it.
    EXPECT_TRUE(Tool->IsRebuildingFillRegion() || FindIsland(*Tool->GetFillMesh()).Max.X != Full.Max.X);
    ASSERT_TRUE(WaitForFillRegion(Tool));
    const FIsland Half = FindIsland(*Tool->GetFillMesh());
    EXPECT_NEAR(Half.Max.X - Half.Min.X, 0.5 * (Full.Max.X - Full.Min.X), 1e-3);

    // Changes that arrive while a build runs end in a build of the latest settings.
    Tool->Settings->UVDensityScale = 0.75f;
    Frame();
    Tool->Settings->UVDensityScale = 0.25f;
    Frame();
    ASSERT_TRUE(WaitForFillRegion(Tool));
    const FIsland Quarter = FindIsland(*Tool->GetFillMesh());
    EXPECT_NEAR(Quarter.Max.X - Quarter.Min.X, 0.25 * (Full.Max.X - Full.Min.X), 1e-3);
    Tools->CancelOrCompleteActiveTool(true);
}
