// The "Make Solid" tool end to end: a sphere with a hole becomes a new closed object in one undo
// step while the source stays; undo and redo take the new object away and back; settings that
// leave no solid disable accept; the panel's conditions and reset.

#include "ModelingToolFixture.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/MakeSolid/ZVMakeSolidToolUI.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <algorithm>

namespace
{
// Runs the solidify tool on an opened sphere and checks the preview, the scene, the history and
// the settings panel. Setup adds and selects the sphere, and each test then begins the tool and
// changes its property sets directly or through widgets. The preview is computed in the
// background, so a test waits for it before judging a result or accepting. Tests that do not
// accept end the tool themselves.
class FMakeSolidToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // The sphere without its top cap: an open mesh.
        FDynamicMesh3 Open = MakeSphere(50.0);
        // Triangles are collected first and removed afterwards, because removing them inside the
        // loop would change the set being iterated. On the radius 50 sphere, a centroid at Z 45
        // goes and one at Z 35 stays.
        std::vector<int32> Cap;
        for (int32 TriangleID : Open.TriangleIndicesItr())
            if (Open.GetTriCentroid(TriangleID).Z > 40.0)
                Cap.push_back(TriangleID);
        for (int32 TriangleID : Cap)
            Open.RemoveTriangle(TriangleID);
        // The closed result proves something only if the source really is open.
        ASSERT_FALSE(Open.IsClosed());
        OpenTriangles = Open.TriangleCount();
        // The offset along Y shows whether the solid gets the source's placement: one left at the
        // origin would have its centre at Y 0 instead of 100.
        Source = AddObject(Open, FTransform(FVector(0, 100, 0)));
        Select({Source});
    }
    // Gives null if the active tool is of another class, so callers assert on it before use.
    UZVMakeSolidTool* Begin() { return Cast<UZVMakeSolidTool>(Tools->BeginToolByName("Make Solid")); }

    UDynamicMeshSO* Source = nullptr;
    int32 OpenTriangles = 0;
};
} // namespace

TEST_F(FMakeSolidToolFixture, AcceptMakesANewClosedObjectAndKeepsTheSource)
{
    UZVMakeSolidTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->HandleSourcesProperties->OutputWriteTo, EBaseCreateFromSelectedTargetType::NewObject);
    EXPECT_EQ(Tool->HandleSourcesProperties->HandleInputs, EHandleSourcesMethod::KeepSources);
    EXPECT_FALSE(Tool->CollisionProperties->bTransferCollision);
    Tool->VoxProperties->VoxelCount = 48;
    ASSERT_TRUE(WaitForResult(Tool));
    // Counted after the preview is ready and just before accepting, so the difference of one below
    // belongs to the accept alone.
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    ASSERT_EQ(Scene->GetNumObjects(), 2);
    // The new object is expected last in the scene's list; the check against the source catches a
    // result written into the old one.
    auto* Solid = Cast<UDynamicMeshSO>(Scene->GetAllObjects().back());
    ASSERT_NE(Solid, nullptr);
    ASSERT_NE(Solid, Source);
    EXPECT_TRUE(MeshOf(Solid).IsClosed());
    const UE::Geometry::FAxisAlignedBox3d Bounds = WorldBounds(Solid);
    EXPECT_NEAR(Bounds.Center().Y, 100.0, 5.0) << "the solid stands where its source does";
    EXPECT_NEAR(Bounds.Min.Z, -50.0, 5.0);
    // Allows 37 to 53, a range around the height of 40 above which the cap was cut away.
    EXPECT_NEAR(Bounds.Max.Z, 45.0, 8.0) << "the hole is capped near its rim";
    EXPECT_EQ(MeshOf(Source).TriangleCount(), OpenTriangles);
    EXPECT_TRUE(Source->GetMeshComponent()->IsVisible());
    ASSERT_EQ(NumTransactions(), Transactions + 1);

    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    // The pointer is kept across undo and redo, since redo must bring back this same object and
    // not a rebuilt one.
    EXPECT_FALSE(IsInScene(Solid));
    History()->Redo();
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    EXPECT_TRUE(IsInScene(Solid));
}

TEST_F(FMakeSolidToolFixture, SettingsThatLeaveNoSolidDisableAcceptUntilChanged)
{
    UZVMakeSolidTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->VoxProperties->VoxelCount = 32;
    // No winding number reaches this, so nothing is inside.
    Tool->SolidifyProperties->WindingThreshold = 5.0;
    // Waits only for the computation to end, as no usable result is expected with this threshold.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_FALSE(Tool->CanAccept());
    const int32 Transactions = NumTransactions();
    // A refused accept must also leave the tool running, so that the setting can still be
    // corrected.
    EXPECT_FALSE(Tools->AcceptActiveTool());
    ASSERT_TRUE(Tools->HaveActiveTool());

    Tool->SolidifyProperties->WindingThreshold = 0.5;
    EXPECT_TRUE(WaitForResult(Tool)) << "the watcher recomputes the preview";
    Tools->CancelOrCompleteActiveTool(false);
    // Only the source remains, and the history has not grown since before the refused accept.
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    EXPECT_EQ(NumTransactions(), Transactions);
}

// A setting passed through on the way to another (a value typed digit by digit) says nothing; one
// that stands says why once, and the next solid takes that back.
TEST_F(FMakeSolidToolFixture, NoSolidIsSaidOnlyWhenTheSettingStandsAndClearsWithTheNextSolid)
{
    // The message list is shared by the whole process, so leftovers from earlier tests would be
    // counted.
    FZVToolMessages::Get().Clear();
    // Counts matches instead of looking for one, so that a repeated message shows up as 2.
    const auto NoSolidShown = [] {
        const std::deque<FZVToolMessage>& Messages = FZVToolMessages::Get().GetMessages();
        return std::count_if(Messages.begin(), Messages.end(),
                             [](const FZVToolMessage& Message) { return Message.Text.find("leave no solid") != std::string::npos; });
    };
    UZVMakeSolidTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->VoxProperties->VoxelCount = 32;
    Tool->SolidifyProperties->WindingThreshold = 5.0;
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    // The threshold moves on as soon as the empty preview is finished, so the failing value never
    // stands long enough to be reported.
    Tool->SolidifyProperties->WindingThreshold = 0.5;
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_EQ(NoSolidShown(), 0);

    // The rounds use 5.0 and then 6.0: the changed value makes the preview compute again and fail
    // again, yet the count must stay at 1.
    for (int32 Round = 0; Round < 2; ++Round)
    {
        Tool->SolidifyProperties->WindingThreshold = 5.0 + Round;
        ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
        // The message comes some time after the preview has finished, so frames are run with real
        // pauses between them. The limit of 1000 tries, at least five seconds of sleep, keeps a
        // missing message from hanging the test.
        for (int32 Attempt = 0; Attempt < 1000 && NoSolidShown() == 0; ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        EXPECT_EQ(NoSolidShown(), 1) << "said once, however often it comes";
    }
    Tool->SolidifyProperties->WindingThreshold = 0.5;
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_EQ(NoSolidShown(), 0);
    Tools->CancelOrCompleteActiveTool(false);
}

TEST_F(FMakeSolidToolFixture, ThePanelEnablesDependentRowsAndResets)
{
    UZVMakeSolidTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_NE(Cast<UZVMakeSolidToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    ZV::ControlPanel& Panel = *Settings->Panel;
    struct FDependent
    {
        const char* Switch;
        const char* Row;
    };
    // Each switch is set both ways, so its starting state does not matter. Both end up on, which
    // gives the reset below something to turn off.
    for (const FDependent Case : {FDependent{"Thicken Shells", "Thickness"}, FDependent{"Simplify", "Simplify Tol"}})
    {
        auto Switch = FindWidget<ZV::Checkbox>(Panel, Case.Switch);
        auto Row = FindWidget<ZV::RealSlider>(Panel, Case.Row);
        ASSERT_TRUE(Switch && Row) << Case.Row;
        Switch->SetValue(false);
        EXPECT_FALSE(Row->IsEnabled()) << Case.Row;
        Switch->SetValue(true);
        EXPECT_TRUE(Row->IsEnabled()) << Case.Row;
    }
    auto Resolution = FindWidget<ZV::IntSlider>(Panel, "Resolution");
    ASSERT_NE(Resolution, nullptr);
    // A value beyond the range is cut to the limit before it reaches the property: 5000 arrives as
    // 1024.
    Resolution->SetValue(5000);
    EXPECT_EQ(Tool->VoxProperties->VoxelCount, 1024);

    ResetFromMenu(Panel);
    // Compared with the class defaults and not a fixed number, so a changed default does not break
    // the test.
    EXPECT_EQ(Tool->VoxProperties->VoxelCount, GetDefault<UVoxelProperties>()->VoxelCount);
    EXPECT_FALSE(Tool->SolidifyProperties->bApplyThickenShells);
    EXPECT_FALSE(Tool->VoxProperties->bAutoSimplify);
    Tools->CancelOrCompleteActiveTool(false);
}
