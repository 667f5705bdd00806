// The "Plane Cut" tool end to end on a sphere object: accept cuts (closed when the holes are
// filled) as one undo step, cancel changes nothing, the panel's options and "Flip Plane" reach
// the cut, and the reset restores the settings.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/ZVPlaneCutTool.h"
#include "Tools/ZVPlaneCutToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <chrono>
#include <thread>

namespace
{
using UE::Geometry::FDynamicMesh3;

class FPlaneCutToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Property sets keep their last used values in this map on the default object, so without
        // clearing it a test could start with settings left by an earlier one.
        GetMutableDefault<UPlaneCutToolProperties>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVPlaneCutTool>(), "Plane Cut",
                                                          NewObject<UZVPlaneCutToolBuilder>(GetTransientPackage()));
        // The sphere is centred on the origin with radius 50, so its Z runs from -50 to 50; the
        // heights expected in the tests follow from that.
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = 50.0;
        Sphere.NumPhi = 24;
        Sphere.NumTheta = 32;
        Original = FDynamicMesh3(&Sphere.Generate());
        AddSelectedSphere();
        ASSERT_NE(Object, nullptr);
    }

    /** A new sphere object, made the whole selection. */
    void AddSelectedSphere(const FTransform& Transform = FTransform::Identity)
    {
        // Original is read at the time of the call, so a test can assign another mesh to it first
        // and get an object of that shape instead.
        Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Original);
            Created->SetTransform(Transform);
        });
        Scene->SetSelected(Object, false, true);
    }

    // Returns null when the tool did not start or is of another class, which is why callers assert
    // on the result before using it.
    UZVPlaneCutTool* Begin()
    {
        auto* Tool = Cast<UZVPlaneCutTool>(Tools->BeginToolByName("Plane Cut"));
        return Tool;
    }
    /** Frames until every preview has its result (the computations run on workers). */
    bool WaitForPreviews(UZVPlaneCutTool* Tool)
    {
        // A frame runs before the first check so that settings changed just before the call can
        // reach the tool, rather than the check seeing the state from before the change.
        Frame();
        // Sleeps at most 500 times 5 ms, about 2.5 seconds, and then returns false instead of
        // hanging the test.
        for (int32 Attempt = 0; Attempt < 500 && !Tool->CanAccept(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        return Tool->CanAccept();
    }
    /** Frames until no preview is computing any more, whatever its result. */
    bool WaitForFinishedPreviews(UZVPlaneCutTool* Tool)
    {
        // This asks the previews directly because CanAccept stays false for a cut with an empty
        // result, and waiting on it would run to the time limit. With no previews at all, nothing
        // counts as computing.
        const auto Computing = [Tool]() {
            for (const auto& Preview : Tool->Previews)
                if (Preview->IsComputing() || !Preview->HaveValidResult())
                    return true;
            return false;
        };
        Frame();
        for (int32 Attempt = 0; Attempt < 500 && Computing(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        return !Computing();
    }
    FDynamicMesh3 CurrentMesh() const { return MeshOf(Object); }
    static double HighestZ(const FDynamicMesh3& Mesh, const FTransform& Transform = FTransform::Identity)
    {
        // An empty mesh returns this start value, which is far outside any expected height and so
        // fails the comparison.
        double Highest = -1e300;
        for (int32 VertexID : Mesh.VertexIndicesItr())
            Highest = std::max(Highest, Transform.TransformPosition(Mesh.GetVertex(VertexID)).Z);
        return Highest;
    }

    FDynamicMesh3 Original;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FPlaneCutToolFixture, AcceptKeepsTheLowerSideAsOneUpdateMeshStep)
{
    struct FCase
    {
        const char* Name;
        bool bFillHoles;
        double PlaneZ;
        FTransform Transform;
    };
    // The plane is in world space, whatever the object's own rotation and scale.
    const FTransform Moved(FQuat(FVector(1, 0, 0), 0.5), FVector(0, 0, 30), FVector(2, 1, 1.5));
    // The moved case scales the sphere by 1.5 in Z, tilts it by 0.5 radians and lifts it by 30. It
    // then spans roughly -40 to 100 in world Z, so the plane at 40 really crosses it.
    for (const FCase& Case : {FCase{"Filled", true, 0.0, FTransform::Identity}, FCase{"Open", false, 10.0, FTransform::Identity},
                              FCase{"MovedAndScaled", true, 40.0, Moved}})
    {
        SCOPED_TRACE(Case.Name);
        // Earlier cases leave their spheres in the scene, but the new one replaces the selection
        // and Object, so the tool and the checks work on it alone.
        AddSelectedSphere(Case.Transform);
        UZVPlaneCutTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->BasicProperties->bFillCutHole = Case.bFillHoles;
        // The side the normal points to is removed. With an upward normal, the highest remaining
        // point therefore lies on the plane itself.
        Tool->SetCutPlane(FVector(0, 0, Case.PlaneZ), FVector(0, 0, 1));
        ASSERT_TRUE(WaitForPreviews(Tool));
        // Counted just before accepting, so the difference measures the accept and not the setup
        // or the start of the tool.
        const int32 Transactions = NumTransactions();
        ASSERT_TRUE(Tools->AcceptActiveTool());

        const FDynamicMesh3 Cut = CurrentMesh();
        // The mesh is stored in the object's own space, so its vertices go through the object's
        // transform before being compared with the world-space plane.
        EXPECT_NEAR(HighestZ(Cut, Case.Transform), Case.PlaneZ, 1e-6);
        EXPECT_EQ(Cut.IsClosed(), Case.bFillHoles);
        EXPECT_TRUE(Object->GetMeshComponent()->IsVisible()) << "the source shows again";
        ASSERT_EQ(NumTransactions(), Transactions + 1);
        EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Update Mesh");

        // Undo must bring back the full sphere and redo the cut one; triangle counts are enough to
        // tell the two apart.
        History()->Undo();
        EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount());
        History()->Redo();
        EXPECT_EQ(CurrentMesh().TriangleCount(), Cut.TriangleCount());
    }
}

TEST_F(FPlaneCutToolFixture, CancelLeavesTheMeshAsItWas)
{
    UZVPlaneCutTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(WaitForPreviews(Tool));
    EXPECT_FALSE(Object->GetMeshComponent()->IsVisible()) << "the preview stands in for the source";
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(NumTransactions(), Transactions);
    const FDynamicMesh3 After = CurrentMesh();
    // The counts are asserted first because the loop below looks up the original vertex IDs in the
    // other mesh.
    ASSERT_EQ(After.VertexCount(), Original.VertexCount());
    EXPECT_EQ(After.TriangleCount(), Original.TriangleCount());
    // Positions are compared exactly, without a tolerance, since a cancelled tool must not have
    // rewritten the mesh.
    for (int32 VertexID : Original.VertexIndicesItr())
        EXPECT_EQ(After.GetVertex(VertexID), Original.GetVertex(VertexID));
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
}

TEST_F(FPlaneCutToolFixture, BothHalvesAsNewObjectsAreOneUndoStep)
{
    // The object gets a material set of its own so that the test can tell whether the new object
    // inherits it.
    UZVMaterialSet* Materials = NewObject<UZVMaterialSet>(Object);
    UZVMaterial* Painted = NewObject<UZVMaterial>(Materials);
    Painted->Name = "Painted";
    Materials->Materials = {Painted};
    Object->SetMaterialSet(Materials);
    UZVPlaneCutTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->BasicProperties->bKeepBothHalves = true;
    Tool->BasicProperties->bExportSeparatedPiecesAsNewMeshAssets = true;
    Tool->BasicProperties->SpacingBetweenHalves = 20.0f;
    ASSERT_TRUE(WaitForPreviews(Tool));
    double PreviewTop = -1e300;
    // The upper half tops out at 50 and the gap moves it up by 20, giving 70. The target has an
    // identity transform, so its local and world heights agree.
    Tool->Previews[0]->ProcessCurrentMesh([&](const FDynamicMesh3& Mesh) { PreviewTop = HighestZ(Mesh); });
    EXPECT_NEAR(PreviewTop, 70.0, 1e-6) << "the preview shows the other half where accept puts it";
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_NEAR(HighestZ(CurrentMesh()), 0.0, 1e-6) << "the target keeps only its own half";

    ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
    // Relies on the new object being the last in the scene's list, after the count has confirmed
    // that exactly one was added.
    auto* Other = Cast<UDynamicMeshSO>(Scene->GetAllObjects().back());
    ASSERT_NE(Other, nullptr);
    // The gap is stored in the new object's transform and not in its vertices. Its mesh still
    // starts at Z = 0 locally, as checked below, which puts its underside at 20 in the world.
    EXPECT_NEAR(Other->GetTransform().GetTranslation().Z, 20.0, 1e-6);
    ASSERT_NE(Other->GetMaterialSet(), nullptr) << "the cut part keeps the source's materials";
    // Compares the material pointers, so both objects must refer to the same materials; the sets
    // that hold them may differ.
    EXPECT_EQ(Other->GetMaterialSet()->Materials, Materials->Materials);
    double LowestZ = 1e300;
    Other->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        EXPECT_TRUE(Mesh.IsClosed());
        for (int32 VertexID : Mesh.VertexIndicesItr())
            LowestZ = std::min(LowestZ, Mesh.GetVertex(VertexID).Z);
    });
    EXPECT_NEAR(LowestZ, 0.0, 1e-6);
    EXPECT_NEAR(HighestZ(CurrentMesh()), 0.0, 1e-6);
    EXPECT_EQ(NumTransactions(), Transactions + 1);

    // A single undo has to remove the new object and also give the target its missing half back.
    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount());
}

TEST_F(FPlaneCutToolFixture, ThePanelFlipsThePlaneShowsAdvancedOptionsAndResets)
{
    UZVPlaneCutTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    // The panel is created and notified by hand here, so its contents can be tested without
    // drawing a window.
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVPlaneCutToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = Settings->Panel;
    ASSERT_TRUE(Panel->HasAdvancedOptions);
    ASSERT_TRUE(Panel->TitleBarMenu);

    // Turning on both sides is what makes the gap slider relevant, so it must be visible right
    // after the value changes.
    FindWidget<ZV::Checkbox>(*Panel, "Both Sides")->SetValue(true);
    EXPECT_TRUE(IsShown(FindWidget<ZV::RealSlider>(*Panel, "Gap Width")));
    for (const char* Hidden : {"Simplify Cut", "New Objects", "Show Preview"})
        EXPECT_FALSE(IsShown(FindWidget<ZV::Checkbox>(*Panel, Hidden))) << Hidden;
    Panel->ShowAdvancedOptions = true;
    for (const char* Shown : {"Simplify Cut", "New Objects", "Show Preview"})
        EXPECT_TRUE(IsShown(FindWidget<ZV::Checkbox>(*Panel, Shown))) << Shown;
    FindWidget<ZV::Checkbox>(*Panel, "Fill Holes")->SetValue(false);
    EXPECT_TRUE(FindWidget<ZV::Checkbox>(*Panel, "Fill Open Areas")->IsEnabled()) << "open areas are filled on their own too";
    FindWidget<ZV::Checkbox>(*Panel, "Fill Holes")->SetValue(true);
    auto Gap = FindWidget<ZV::RealSlider>(*Panel, "Gap Width");
    ASSERT_NE(Gap, nullptr);
    // A value above the slider's range is clamped before it reaches the tool, so 20000 arrives as
    // 9999.
    Gap->SetValue(20000.0);
    EXPECT_FLOAT_EQ(Tool->BasicProperties->SpacingBetweenHalves, 9999.0f);

    ASSERT_TRUE(Panel->TitleBarMenu);
    ASSERT_EQ(Panel->TitleBarMenu->Items.size(), 1u);
    EXPECT_EQ(Panel->TitleBarMenu->Items[0].Label, "Reset to Defaults");
    // Runs the menu entry's action directly. The reset comes before the flip, so the cut accepted
    // below uses the defaults again: one half kept and its hole filled.
    Panel->TitleBarMenu->Items[0].Action();
    EXPECT_FALSE(Tool->BasicProperties->bKeepBothHalves);
    EXPECT_FLOAT_EQ(Tool->BasicProperties->SpacingBetweenHalves, 0.0f);
    EXPECT_TRUE(Tool->BasicProperties->bFillCutHole);

    // The starting plane passes through the sphere's centre facing up. Flipping it turns the
    // normal to -Z, so the lower half goes and the lowest remaining point is at 0.
    FindWidget<ZV::ActionButton>(*Panel, "Flip Plane")->Execute();
    ASSERT_TRUE(WaitForPreviews(Tool));
    EXPECT_NEAR(Tool->GetCutPlaneNormal().Z, -1.0, 1e-9);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    double LowestZ = 1e300;
    const FDynamicMesh3 Cut = CurrentMesh();
    for (int32 VertexID : Cut.VertexIndicesItr())
        LowestZ = std::min(LowestZ, Cut.GetVertex(VertexID).Z);
    EXPECT_NEAR(LowestZ, 0.0, 1e-6) << "the flipped cut keeps the upper side";
    EXPECT_TRUE(Cut.IsClosed());
}

TEST_F(FPlaneCutToolFixture, ACutThatKeepsNothingIsSaidAndCannotBeAccepted)
{
    UZVPlaneCutTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // The message list is shared through a singleton, so older entries are dropped before looking
    // for the one this cut should produce.
    FZVToolMessages::Get().Clear();
    // The sphere lies wholly in front of the plane, on the side that goes.
    Tool->SetCutPlane(FVector(0, 0, -80), FVector(0, 0, 1));
    ASSERT_TRUE(WaitForFinishedPreviews(Tool));
    EXPECT_FALSE(Tool->CanAccept());
    bool bSaid = false;
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
        bSaid = bSaid || Message.Text.find("keeps nothing") != FString::npos;
    EXPECT_TRUE(bSaid);
    const int32 Transactions = NumTransactions();
    // The accept is attempted even though CanAccept is false; neither the history nor the mesh may
    // change.
    Tools->AcceptActiveTool();
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount()) << "the object keeps its mesh";
}

TEST_F(FPlaneCutToolFixture, SimplifyCutThinsAStraightBorderAndKeepsTheShape)
{
    // A finely meshed box cut across its flat sides: without simplification every grid edge the plane
    // crosses leaves a vertex on the border.
    UE::Geometry::FGridBoxMeshGenerator Box;
    // The second vector holds half sizes, so the box spans 40, 30 and 20 to either side of the
    // origin.
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(40, 30, 20));
    Box.EdgeVertices = UE::Geometry::FIndex3i(12, 12, 12);
    Original = FDynamicMesh3(&Box.Generate());
    // Despite its name, this makes an object from whatever Original holds, which is now the box.
    AddSelectedSphere();
    int32 Vertices[2] = {0, 0};
    for (const bool bSimplify : {false, true})
    {
        UZVPlaneCutTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->BasicProperties->bSimplifyAlongCut = bSimplify;
        // The plane follows z = 3.7 - 0.2x - 0.1y. It peaks at 14.7 in the corner (-40, -30) and
        // drops to -7.3 in the opposite one, so it stays between the box's top and bottom and
        // crosses only the four sides.
        Tool->SetCutPlane(FVector(0, 0, 3.7), FVector(0.2, 0.1, 1));
        ASSERT_TRUE(WaitForPreviews(Tool));
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Cut = CurrentMesh();
        // The flag serves as the index: 0 holds the count without simplification and 1 the count
        // with it.
        Vertices[bSimplify] = Cut.VertexCount();
        EXPECT_TRUE(Cut.IsClosed());
        EXPECT_NEAR(HighestZ(Cut), 3.7 + 40 * 0.2 + 30 * 0.1, 1e-6) << "the same cut either way";
        // Restores the whole box, so the second pass cuts the same mesh and the two vertex counts
        // can be compared.
        History()->Undo();
    }
    EXPECT_LT(Vertices[1], Vertices[0]);
}
