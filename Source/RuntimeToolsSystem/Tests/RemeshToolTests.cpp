// The "Remesh" tool end to end: accept at a percentage of the input's triangles is one undo step that
// undo and redo reverse and repeat; the target arithmetic of each mode; an empty mesh starts the tool
// without a quotient by its zero triangle count and cannot be accepted; the panel keeps the count
// and the percentage in step, shows one of the pass rows, and resets.

#include "ModelingToolFixture.h"

#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/Remesh/ZVRemeshMeshToolUI.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <cmath>

namespace
{
// Holds on to the edited object, so a test can still read its mesh after the tool has ended.
class FRemeshToolFixture : public FModelingToolFixture
{
protected:
    // The object has to be selected before the tool begins, because the start call passes a name
    // and no mesh. The result is null when no tool starts or when it is of another class, so
    // callers assert on it before using it.
    UZVRemeshMeshTool* BeginOn(const FDynamicMesh3& Mesh)
    {
        Object = AddObject(Mesh);
        Select({Object});
        return Cast<UZVRemeshMeshTool>(Tools->BeginToolByName("Remesh"));
    }

    // Null until BeginOn has run. MeshOf(Object) then gives the scene's mesh, as opposed to the
    // tool's preview.
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

// Runs the whole path: choose a target, wait for the background result, accept, then step back and
// forth through the history.
TEST_F(FRemeshToolFixture, AcceptAtHalfTheTrianglesIsOneUndoStep)
{
    const FDynamicMesh3 Sphere = MakeSphere();
    UZVRemeshMeshTool* Tool = BeginOn(Sphere);
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->SourceTriangleCount, Sphere.TriangleCount());
    EXPECT_EQ(Tool->TargetMode, ERemeshTargetType::Percentage);
    Tool->TargetPercentage = 50;
    Tool->UpdateRemeshTarget();
    // Both sides are whole numbers: 50 percent of N triangles is expected as N / 2 with any
    // fraction dropped.
    EXPECT_EQ(Tool->BasicProperties->TargetTriangleCount, Sphere.TriangleCount() / 2);
    ASSERT_TRUE(WaitForResult(Tool));
    // Counted just before the accept, so that anything recorded while adding, selecting or
    // starting is left out of the comparison.
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    // A copy by value, because the undo below changes the object's mesh and the redo is compared
    // with this result.
    const FDynamicMesh3 Remeshed = MeshOf(Object);
    EXPECT_TRUE(Remeshed.IsClosed());
    // The target is something the remesher works towards, not an exact count, so the test allows a
    // band around one half. An input of 1000 triangles would have to give between 251 and 749.
    EXPECT_GT(Remeshed.TriangleCount(), Sphere.TriangleCount() / 4);
    EXPECT_LT(Remeshed.TriangleCount(), Sphere.TriangleCount() * 3 / 4);
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
    ASSERT_EQ(NumTransactions(), Transactions + 1);
    History()->Undo();
    EXPECT_EQ(MeshOf(Object).TriangleCount(), Sphere.TriangleCount());
    History()->Redo();
    EXPECT_EQ(MeshOf(Object).TriangleCount(), Remeshed.TriangleCount());
}

// One table drives the three target modes through the same tool, so each case must fully replace
// what the case before it left behind.
TEST_F(FRemeshToolFixture, TheTargetFollowsTheModeAndTheInput)
{
    const FDynamicMesh3 Sphere = MakeSphere();
    UZVRemeshMeshTool* Tool = BeginOn(Sphere);
    ASSERT_NE(Tool, nullptr);
    const int32 N = Sphere.TriangleCount();
    // The edge length case expects a multiple of this length. With a base of zero it would compare
    // zero with zero and prove nothing.
    ASSERT_GT(Tool->BaseEdgeLength, 0.0);
    struct FCase
    {
        ERemeshTargetType Mode;
        int32 Value;
        // Says which of the two targets the remesher is to follow, and whether ExpectedEdge is
        // compared at all.
        bool bEdgeLength;
        int32 ExpectedCount;
        double ExpectedEdge;
    };
    // With N triangles, 50 percent gives N / 2 cut to a whole number and 1000 percent gives 10 *
    // N. In edge length mode 200 means 200 percent of the base length, hence the factor 2.0, and
    // the triangle count is then expected to be 5000 whatever the value is.
    const FCase Cases[] = {
        {ERemeshTargetType::TriangleCount, 777, false, 777, 0.0},
        {ERemeshTargetType::Percentage, 50, false, int32(0.5 * N), 0.0},
        {ERemeshTargetType::Percentage, 1000, false, 10 * N, 0.0},
        {ERemeshTargetType::EdgeLength, 200, true, 5000, 2.0 * Tool->BaseEdgeLength},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Value);
        Tool->TargetMode = Case.Mode;
        // The same number goes into all three inputs and the mode decides its meaning: 50 is a
        // percentage in one case, 777 a count in another.
        Tool->TriangleCountTarget = Case.Value;
        Tool->TargetPercentage = Case.Value;
        Tool->EdgeLengthPercentage = Case.Value;
        // The inputs above are plain field writes, so the derived properties are brought up to
        // date by hand before they are read.
        Tool->UpdateRemeshTarget();
        EXPECT_EQ(Tool->BasicProperties->bUseTargetEdgeLength, Case.bEdgeLength);
        EXPECT_EQ(Tool->BasicProperties->TargetTriangleCount, Case.ExpectedCount);
        if (Case.bEdgeLength)
        {
            EXPECT_NEAR(Tool->BasicProperties->TargetEdgeLength, Case.ExpectedEdge, 1e-4);
        }
    }
    Tools->CancelOrCompleteActiveTool(false);
}

// Zero triangles would make both the percentage and the average edge length a division by zero.
// The test goes through the start, the panel and the edge length mode to show that none of them
// does it.
TEST_F(FRemeshToolFixture, AnEmptyMeshStartsWithoutDividingByItsTriangleCount)
{
    UZVRemeshMeshTool* Tool = BeginOn(FDynamicMesh3());
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->SourceTriangleCount, 0);
    EXPECT_EQ(Tool->BaseEdgeLength, 0.0);
    EXPECT_EQ(Tool->TargetPercentage, 100);
    EXPECT_EQ(Tool->BasicProperties->TargetTriangleCount, 1) << "a percentage of nothing still asks for one";

    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ZV::ControlPanel& Panel = *Settings->Panel;
    FindWidget<ZV::EnumComboSelector>(Panel, "Target")->SetValue(0);
    FindWidget<ZV::IntTextEntry>(Panel, "Tri Count")->SetValue(500);
    EXPECT_EQ(Tool->TriangleCountTarget, 500);
    // The percentage for a count of 500 would be 500 / 0, so it keeps its former value of 100.
    EXPECT_EQ(Tool->TargetPercentage, 100);
    FindWidget<ZV::IntSlider>(Panel, "Tri Percent")->SetValue(40);
    // The other direction needs no division: 40 percent of 0 triangles is 0.
    EXPECT_EQ(Tool->TriangleCountTarget, 0);
    Tool->TargetMode = ERemeshTargetType::EdgeLength;
    Tool->UpdateRemeshTarget();
    // Fails for infinity as well as for NaN, the two results a division by zero can give.
    EXPECT_TRUE(std::isfinite(Tool->BasicProperties->TargetEdgeLength));

    // Waiting first makes sure that the refusal below comes from the empty result and not from a
    // computation still under way.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_FALSE(Tool->CanAccept());
    const int32 Transactions = NumTransactions();
    EXPECT_FALSE(Tools->AcceptActiveTool());
    Tools->CancelOrCompleteActiveTool(false);
    // Covers both the refused accept and the cancel: neither may leave an undo step.
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(MeshOf(Object).TriangleCount(), 0);
}

TEST_F(FRemeshToolFixture, ThePanelKeepsCountAndPercentInStepAndResets)
{
    UZVRemeshMeshTool* Tool = BeginOn(MakeSphere());
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_NE(Cast<UZVRemeshMeshToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = Settings->Panel;
    ASSERT_TRUE(Panel->HasAdvancedOptions);
    auto Count = FindWidget<ZV::IntTextEntry>(*Panel, "Tri Count");
    auto Percent = FindWidget<ZV::IntSlider>(*Panel, "Tri Percent");
    ASSERT_TRUE(Count && Percent);
    // The limit is 10 * max(2 * N, 25000), so 250000 holds as long as the test sphere has no more
    // than 12500 triangles.
    EXPECT_EQ(Count->GetRange().y, 250000) << "ten times the larger of twice the input and 25000";

    // A round source count makes the expected numbers below easy to work out; the sphere's real
    // count no longer matters for them.
    Tool->SourceTriangleCount = 40000;
    struct FCase
    {
        bool bCount;
        int Typed;
        int32 ExpectedCount;
        int32 ExpectedPercent;
    };
    // 25 percent of 40000 is 10000. A count of 12345 is 30.86 percent, cut to 30. A count of 0 is
    // raised to 1, which is 0 percent. 2000 percent is held at 1000, which gives 400000, more than
    // the count entry's own range allows for typing.
    const FCase Cases[] = {{false, 25, 10000, 25}, {true, 12345, 12345, 30}, {true, 0, 1, 0}, {false, 2000, 400000, 1000}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Typed);
        if (Case.bCount)
            Count->SetValue(Case.Typed);
        else
            Percent->SetValue(Case.Typed);
        EXPECT_EQ(Tool->TriangleCountTarget, Case.ExpectedCount);
        EXPECT_EQ(Tool->TargetPercentage, Case.ExpectedPercent);
    }

    auto PassType = FindWidget<ZV::EnumComboSelector>(*Panel, "Pass Type");
    auto Passes = FindWidget<ZV::IntSlider>(*Panel, "Passes");
    auto MaxPasses = FindWidget<ZV::IntSlider>(*Panel, "Max Passes");
    ASSERT_TRUE(PassType && Passes && MaxPasses);
    EXPECT_FALSE(Passes->IsEnabled() || MaxPasses->IsEnabled()) << "advanced rows wait for the toggle";
    Panel->ShowAdvancedOptions = true;
    // Type 0 enables Max Passes and type 1 enables Passes, so exactly one of the two rows is
    // usable at a time.
    for (int Type : {0, 1})
    {
        PassType->SetValue(Type);
        EXPECT_EQ(Passes->IsEnabled(), Type == 1);
        EXPECT_EQ(MaxPasses->IsEnabled(), Type == 0);
    }

    // Turned off here so that the reset has to turn it on again.
    Tool->BasicProperties->bDiscardAttributes = false;
    Tool->BasicProperties->SmoothingStrength = 0.9f;
    PassType->SetValue(0);
    ResetFromMenu(*Panel);
    EXPECT_TRUE(Tool->BasicProperties->bDiscardAttributes);
    EXPECT_EQ(Tool->BasicProperties->RemeshType, ERemeshType::FullPass);
    EXPECT_EQ(Tool->BasicProperties->SmoothingType, ERemeshSmoothingType::Uniform);
    // Compared with the class default and not with a literal, so the test still holds if the
    // default strength is changed.
    EXPECT_FLOAT_EQ(Tool->BasicProperties->SmoothingStrength, GetDefault<URemeshMeshToolProperties>()->SmoothingStrength);
    Tools->CancelOrCompleteActiveTool(false);
}
