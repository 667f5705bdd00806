// The "Boolean" tool end to end on two overlapping boxes: accept writes each operation's result into
// the first selected object and deletes the second in one undo step; undo brings both back and redo
// repeats it; the panel drives the operation and resets it.

#include "ModelingToolFixture.h"

#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/Boolean/ZVMeshBooleanToolUI.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/EnumWidgets.h"

namespace
{
class FBooleanToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Both moved by their transforms: A spans x in [-60, 40], B spans x in [0, 100] and is wider in y
        // and z, so that no faces of the two lie in one plane.
        A = AddObject(MakeBox(FVector3d(50, 50, 50)), FTransform(FVector(-10, 0, 0)));
        B = AddObject(MakeBox(FVector3d(50, 60, 60)), FTransform(FVector(50, 0, 0)));
        Select({A, B});
    }
    UZVMeshBooleanTool* Begin() { return Cast<UZVMeshBooleanTool>(Tools->BeginToolByName("Boolean")); }

    UDynamicMeshSO* A = nullptr;
    UDynamicMeshSO* B = nullptr;
};
} // namespace

TEST_F(FBooleanToolFixture, AcceptReplacesTheFirstAndDeletesTheOthersInOneStep)
{
    struct FCase
    {
        EZVMeshBooleanOpType Operation;
        double MinX, MaxX;
    };
    const FCase Cases[] = {{EZVMeshBooleanOpType::DifferenceAB, -60, 0}, {EZVMeshBooleanOpType::DifferenceBA, 0, 100},
                           {EZVMeshBooleanOpType::Intersect, 0, 40}, {EZVMeshBooleanOpType::Union, -60, 100}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(Case.Operation));
        UZVMeshBooleanTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        EXPECT_TRUE(Tool->CSGProperties->bTryFixHoles);
        EXPECT_EQ(Tool->HandleSourcesProperties->OutputWriteTo, EBaseCreateFromSelectedTargetType::FirstInputObject);
        Tool->RuntimeProperties->OperationType = Case.Operation;
        ASSERT_TRUE(WaitForResult(Tool));
        EXPECT_EQ(Tool->CSGProperties->Operation, ECSGOperation(uint8(Case.Operation))) << "the watcher drives the operation";
        const int32 Transactions = NumTransactions();
        const int32 Triangles = MeshOf(A).TriangleCount();
        ASSERT_TRUE(Tools->AcceptActiveTool());

        EXPECT_TRUE(IsInScene(A));
        EXPECT_FALSE(IsInScene(B));
        EXPECT_EQ(Scene->GetNumObjects(), 1);
        const FDynamicMesh3 Result = MeshOf(A);
        EXPECT_TRUE(Result.IsClosed());
        const UE::Geometry::FAxisAlignedBox3d Bounds = WorldBounds(A);
        EXPECT_NEAR(Bounds.Min.X, Case.MinX, 1e-6);
        EXPECT_NEAR(Bounds.Max.X, Case.MaxX, 1e-6);
        EXPECT_TRUE(A->GetMeshComponent()->IsVisible());
        ASSERT_EQ(NumTransactions(), Transactions + 1) << "replace and delete are one step";

        History()->Undo();
        EXPECT_EQ(Scene->GetNumObjects(), 2);
        EXPECT_TRUE(IsInScene(A) && IsInScene(B));
        EXPECT_EQ(MeshOf(A).TriangleCount(), Triangles);
        History()->Redo();
        EXPECT_FALSE(IsInScene(B));
        EXPECT_EQ(MeshOf(A).TriangleCount(), Result.TriangleCount());
        History()->Undo();
        Select({A, B});
    }
}

TEST_F(FBooleanToolFixture, CancelKeepsBothObjectsAndRecordsNothing)
{
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_FALSE(A->GetMeshComponent()->IsVisible()) << "the preview stands in for the inputs";
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    EXPECT_EQ(MeshOf(A).TriangleCount(), MakeBox(FVector3d(50, 50, 50)).TriangleCount());
    EXPECT_TRUE(A->GetMeshComponent()->IsVisible() && B->GetMeshComponent()->IsVisible());
}

TEST_F(FBooleanToolFixture, ThePanelSetsTheOperationAndResets)
{
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_NE(Cast<UZVMeshBooleanToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    ZV::ControlPanel& Panel = *Settings->Panel;
    auto Operation = FindWidget<ZV::EnumComboSelector>(Panel, "Operation");
    ASSERT_NE(Operation, nullptr);
    Operation->SetValue(3);
    EXPECT_EQ(Tool->RuntimeProperties->OperationType, EZVMeshBooleanOpType::Union);
    FindWidget<ZV::Checkbox>(Panel, "Fix Holes")->SetValue(false);
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_EQ(Tool->CSGProperties->Operation, ECSGOperation::Union);
    EXPECT_FALSE(Tool->CSGProperties->bTryFixHoles);

    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->RuntimeProperties->OperationType, EZVMeshBooleanOpType::DifferenceAB);
    EXPECT_FALSE(Tool->CSGProperties->bTryFixHoles) << "the class default, not the tool's start value";
    ASSERT_TRUE(WaitForResult(Tool));
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_NEAR(WorldBounds(A).Max.X, 0.0, 1e-6) << "the reset operation is what accept applies";
}
