// The "Compare" tool end to end: it needs exactly two mesh objects, starts in "Deltas" with both
// difference volumes, cycles its presets by its keyboard actions, turns hand-made changes into "(None)", shows
// the reference in the target's frame, and restores both objects without touching the history.

#include "MeasureToolsFixture.h"

#include "Operations/Measure/MeshMeasurements.h"
#include "PreviewMesh.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

namespace
{
class FCompareToolTest : public FMeasureToolsFixture
{
protected:
    void SetUp() override
    {
        FMeasureToolsFixture::SetUp();
        // Two 40-cubes, the reference shifted by 10 along Y in its own mesh and placed elsewhere.
        UE::Geometry::FDynamicMesh3 Shifted = MakeBox(FVector3d(20, 20, 20));
        // The shift goes into the vertices, not the object's transform, because the tool compares
        // the meshes in their own coordinates. In Y the target spans -20 to 20 and the reference
        // -10 to 30.
        for (const int32 Vertex : Shifted.VertexIndicesItr())
            Shifted.SetVertex(Vertex, Shifted.GetVertex(Vertex) + FVector3d(0, 10, 0));
        Target = AddObject(MakeBox(FVector3d(20, 20, 20)));
        Reference = AddObject(Shifted, FTransform(FVector(0, 300, 0)));
        Select({Target, Reference});
    }
    // Measures the mesh that a preview holds now; an empty mesh gives 0.
    static double Volume(UPreviewMesh* Preview)
    {
        double Result = 0.0;
        Preview->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Result = UE::Geometry::ComputeMeshAreaAndVolume(Mesh).Volume; });
        return Result;
    }
    /** Runs one of the tool's keyboard actions as its hotkey does, then lets the watchers apply it. */
    void RunAction(UQKCompareMeshesTool* Tool, int32 ActionID)
    {
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on and its
        // own checks still run.
        ASSERT_TRUE(Tool->ExecuteAction(ActionID));
        Frame();
    }

    UDynamicMeshSO* Target = nullptr;
    UDynamicMeshSO* Reference = nullptr;
};
} // namespace

TEST_F(FCompareToolTest, NeedsExactlyTwoMeshObjects)
{
    // SetUp selected two objects, so the selection is cleared to leave just one.
    Scene->ClearSelection();
    Select({Target});
    EXPECT_EQ(Tools->BeginToolByName("Compare"), nullptr);
}

TEST_F(FCompareToolTest, StartsInDeltasWithBothDifferenceVolumes)
{
    auto* Tool = Begin<UQKCompareMeshesTool>("Compare");
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->Settings->Preset, EQKCompareMeshToolPreset::Deltas);
    // The originals are hidden while the tool's copies and difference previews take their place.
    EXPECT_FALSE(Target->IsVisible());
    EXPECT_FALSE(Reference->IsVisible());
    EXPECT_TRUE(Tool->TargetCopy->IsVisible());
    EXPECT_FALSE(Tool->ReferenceCopy->IsVisible());
    EXPECT_TRUE(Tool->TargetPreview->IsVisible() && Tool->ReferencePreview->IsVisible());
    // Shifted by 10 of 40, each side has a 10 × 40 × 40 slab the other lacks.
    EXPECT_NEAR(Volume(Tool->TargetPreview.Get()), 16000.0, 1.0);
    EXPECT_NEAR(Volume(Tool->ReferencePreview.Get()), 16000.0, 1.0);

    const int32 Steps = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();
    EXPECT_TRUE(Target->IsVisible() && Reference->IsVisible());
    // Accepting only ends the comparison; it must show both objects again and add no undo step.
    EXPECT_EQ(NumTransactions(), Steps);
}

TEST_F(FCompareToolTest, PresetsHotkeysAndHandMadeChanges)
{
    auto* Tool = Begin<UQKCompareMeshesTool>("Compare");
    ASSERT_NE(Tool, nullptr);
    std::vector<EQKCompareMeshToolPreset> Seen;
    // Five steps go once round the presets: from Deltas to Original and on until Deltas comes up
    // again.
    for (int32 Step = 0; Step < 5; ++Step)
    {
        RunAction(Tool, 10100);
        Seen.push_back(Tool->Settings->Preset);
    }
    using enum EQKCompareMeshToolPreset;
    // Within this test, Reference now means the preset and hides the fixture's object of the same
    // name.
    EXPECT_EQ(Seen, (std::vector<EQKCompareMeshToolPreset>{Original, Reference, Added, Removed, Deltas}));

    RunAction(Tool, 10201);
    EXPECT_EQ(Tool->Settings->Preset, Reference);
    EXPECT_FALSE(Tool->TargetCopy->IsVisible());
    EXPECT_TRUE(Tool->ReferenceCopy->IsVisible());
    // Original shows the target's copy alone, with the reference and both differences hidden.
    RunAction(Tool, 10200);
    EXPECT_TRUE(Tool->TargetCopy->IsVisible());
    EXPECT_FALSE(Tool->ReferenceCopy->IsVisible() || Tool->TargetPreview->IsVisible() || Tool->ReferencePreview->IsVisible());

    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ZV::ControlPanel& Panel = *Settings->Panel;
    const auto Added = FindWidget<ZV::ToggleButton>(Panel, "Added");
    ASSERT_TRUE(Added);
    EXPECT_TRUE(IsShown(Added)) << "advanced but always enabled, so always drawn";
    // Switching on one display by hand no longer fits the Original preset, so the preset must
    // change to Custom. The "Added" button controls the reference's difference preview.
    Added->SetValue(true);
    Frame();
    EXPECT_EQ(Tool->Settings->Preset, Custom);
    EXPECT_TRUE(Tool->ReferencePreview->IsVisible());
    RunAction(Tool, 10100);
    EXPECT_EQ(Tool->Settings->Preset, Original) << "from (None) the cycle starts at Original";
    // Two frames follow on purpose: the first applies the preset's display settings, and the
    // second would show whether those writes were mistaken for changes made by hand.
    Tool->Settings->Preset = Removed;
    Frame();
    Frame();
    EXPECT_EQ(Tool->Settings->Preset, Removed) << "the preset's own writes do not make it (None)";
    EXPECT_EQ(Tool->Settings->ShowB, EQKCompareMeshToolDisplayMode::Visible);

    ResetFromMenu(Panel);
    Frame();
    // The defaults are the same state the tool starts in: Deltas, with the target see-through and
    // the reference hidden.
    EXPECT_EQ(Tool->Settings->Preset, Deltas);
    EXPECT_EQ(Tool->Settings->ShowA, EQKCompareMeshToolDisplayMode::Transparent);
    EXPECT_EQ(Tool->Settings->ShowB, EQKCompareMeshToolDisplayMode::Hidden);
}

TEST_F(FCompareToolTest, IdenticalMeshesGiveEmptyDifferences)
{
    // The same cube placed 300 away: equal in its own coordinates, so the placement alone must not
    // produce a difference.
    UDynamicMeshSO* Copy = AddObject(MakeBox(FVector3d(20, 20, 20)), FTransform(FVector(0, -300, 0)));
    // Drops the pair chosen in SetUp; otherwise three objects would be selected and the tool needs
    // exactly two.
    Scene->ClearSelection();
    Select({Target, Copy});
    auto* Tool = Begin<UQKCompareMeshesTool>("Compare");
    ASSERT_NE(Tool, nullptr);
    EXPECT_NEAR(Volume(Tool->TargetPreview.Get()), 0.0, 1e-6);
    EXPECT_NEAR(Volume(Tool->ReferencePreview.Get()), 0.0, 1e-6);
}
