// The "Sculpt" tool end to end on a sphere object facing the camera: strokes dragged at pixels
// change the mesh near the hit only, each stroke is one undo step that restores the mesh exactly,
// remeshing strokes keep it closed and manifold, and the panel's settings drive the tool.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "Generators/SphereGenerator.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptToolUI.h"
#include "UObject/Package.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RangeWidgets.h"

namespace
{
using UE::Geometry::FDynamicMesh3;

/** The same live vertex and triangle ids with the same positions and corners. (Ids a remeshing
    stroke allocated stay free after its undo, so the id range may be longer.) */
bool SameMesh(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    // With equal counts, finding each id of A in B is enough to make the id sets equal, so the
    // loops need not run the other way as well.
    if (A.VertexCount() != B.VertexCount() || A.TriangleCount() != B.TriangleCount())
        return false;
    for (int32 VertexID : A.VertexIndicesItr())
        if (!B.IsVertex(VertexID) || A.GetVertex(VertexID) != B.GetVertex(VertexID))
            return false;
    for (int32 TriangleID : A.TriangleIndicesItr())
        if (!B.IsTriangle(TriangleID) || A.GetTriangle(TriangleID) != B.GetTriangle(TriangleID))
            return false;
    return true;
}

// Gives each test a fresh scene with one selected sphere and the tool registered under the name
// that Begin uses. Original keeps the generated mesh, while CurrentMesh copies what the object
// holds at the moment of the call, so a test can keep several states and compare them.
class FSculptToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Tool settings are remembered on the class default objects between sessions. Without this
        // clearing, a brush, size or density left by an earlier test would be restored into the
        // next tool and change its strokes.
        for (UInteractiveToolPropertySet* Defaults :
             std::initializer_list<UInteractiveToolPropertySet*>{GetMutableDefault<UDynamicMeshBrushProperties>(),
                                                                 GetMutableDefault<UDynamicMeshBrushSculptProperties>(),
                                                                 GetMutableDefault<UBrushRemeshProperties>(),
                                                                 GetMutableDefault<UZVDynamicMeshSculptToolExtendedSettings>()})
            Defaults->CachedPropertiesMap.clear();
        auto* Builder = NewObject<UZVDynamicMeshSculptToolBuilder>(GetTransientPackage());
        Builder->bEnableRemeshing = true;
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVDynamicMeshSculptTool>(), "Sculpt", Builder);
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = 100.0;
        Sphere.NumPhi = 40;
        Sphere.NumTheta = 60;
        Original = FDynamicMesh3(&Sphere.Generate());
        Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Original); });
        ASSERT_NE(Object, nullptr);
        Scene->SetSelected(Object, false, true);
    }

    // Starts a session on the selected sphere and overrides its settings afterwards, so that
    // nothing the start restores can win over them. Returns null when the tool did not start, so
    // callers assert on the result before using it.
    UZVDynamicMeshSculptTool* Begin(EDynamicMeshSculptBrushType Brush, bool bRemesh)
    {
        auto* Tool = Cast<UZVDynamicMeshSculptTool>(Tools->BeginToolByName("Sculpt"));
        if (Tool)
        {
            Tool->SculptProperties->PrimaryBrushType = Brush;
            Tool->RemeshProperties->bEnableRemeshing = bRemesh;
            Tool->BrushProperties->BrushSize.AdaptiveSize = 0.2f;
            // Dense enough that remeshing has triangles to split.
            Tool->ExtendedSettings->RemeshTargetSize = bRemesh ? 5 : 0;
            // Settings reach the engine's side on a frame: RemeshTargetSize becomes TriangleSize
            // there, and a new brush size becomes a new radius. Without this frame the first
            // stroke could still run with the old values.
            Frame();
        }
        return Tool;
    }
    FDynamicMesh3 CurrentMesh() const { return MeshOf(Object); }

    FDynamicMesh3 Original;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FSculptToolFixture, EachStrokeChangesTheMeshNearTheHitAsOneUndoStep)
{
    struct FCase
    {
        const char* Name;
        EDynamicMeshSculptBrushType Brush;
        bool bRemesh;
    };
    for (const FCase& Case : {FCase{"SculptNormal", EDynamicMeshSculptBrushType::Offset, false},
                              FCase{"Inflate", EDynamicMeshSculptBrushType::Inflate, false},
                              FCase{"Move", EDynamicMeshSculptBrushType::Move, false},
                              FCase{"SculptWithRemeshing", EDynamicMeshSculptBrushType::Offset, true}})
    {
        SCOPED_TRACE(Case.Name);
        UZVDynamicMeshSculptTool* Tool = Begin(Case.Brush, Case.bRemesh);
        ASSERT_NE(Tool, nullptr);
        // Taken again for each case. The accepted strokes of the earlier cases stay in the mesh,
        // so from the second case on Original would be the wrong reference.
        const FDynamicMesh3 Before = CurrentMesh();
        const int32 Transactions = NumTransactions();
        // The sphere's near side faces the camera at x = -100; the stroke runs to the right.
        Drag("LeftMouseButton", Center, Center + FVector2D(40, 0), 8);
        const FDynamicMesh3 After = CurrentMesh();
        ASSERT_EQ(NumTransactions(), Transactions + 1) << "one stroke, one step";
        EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Update Mesh");
        EXPECT_FALSE(SameMesh(Before, After));
        if (Case.bRemesh)
        {
            // A closed, valid mesh would also result if remeshing had never run; the changed
            // triangle count is what shows that it did.
            EXPECT_NE(After.TriangleCount(), Before.TriangleCount());
            EXPECT_TRUE(After.CheckValidity(false));
            EXPECT_TRUE(After.IsClosed());
        }
        // Only the near side, around the stroke, changed.
        for (int32 VertexID : Before.VertexIndicesItr())
        {
            // On a sphere of radius 100 this leaves the front 60 units, from x = -100 to -40, free
            // to change. Everything behind must keep its exact position under the same id, in the
            // remeshing case too.
            if (Before.GetVertex(VertexID).X > -40.0)
            {
                // An assert instead of an expectation, so a failure ends at the first bad vertex
                // and does not print one message for each of them.
                ASSERT_EQ(After.GetVertex(VertexID), Before.GetVertex(VertexID)) << "far vertex " << VertexID;
            }
        }

        // A second stroke beside the first gives two steps that can be told apart: one undo must
        // land on After, not on Before.
        Drag("LeftMouseButton", Center + FVector2D(0, 30), Center + FVector2D(30, 30), 4);
        ASSERT_EQ(NumTransactions(), Transactions + 2);
        History()->Undo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), After)) << "undo takes back the last stroke only";
        History()->Undo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), Before)) << "undo restores the mesh exactly";
        History()->Redo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), After));
        // Both strokes are in place again before the accept, so the unchanged count shows that
        // their own steps already hold the work.
        History()->Redo();
        ASSERT_TRUE(Tools->AcceptActiveTool());
        EXPECT_EQ(NumTransactions(), Transactions + 2) << "accepting adds nothing";
    }
}

TEST_F(FSculptToolFixture, AnUndoWhileAStrokeIsHeldTakesBackThatStrokeWhole)
{
    for (const bool bRemesh : {false, true})
    {
        SCOPED_TRACE(bRemesh ? "remeshing" : "fixed topology");
        ASSERT_NE(Begin(EDynamicMeshSculptBrushType::Offset, bRemesh), nullptr);
        // The shared check knows nothing of meshes: it is given a way to read the state and a way
        // to compare two states. The reader has to fetch the mesh anew on each call, and SameMesh
        // serves both modes because it looks at live ids only.
        ExpectUndoDuringAStrokeWaitsForItsRelease(Center, Center + FVector2D(40, 0), Center + FVector2D(0, 30),
                                                  Center + FVector2D(30, 30), [this] { return CurrentMesh(); }, &SameMesh);
        ASSERT_TRUE(Tools->AcceptActiveTool());
    }
}

TEST_F(FSculptToolFixture, CancelGivesBackTheMeshTheToolBeganWithAsOneUndoStep)
{
    // Strokes already undone when the tool is cancelled stay undone; the cancel reverts the others.
    struct FCase
    {
        const char* Name;
        bool bRemesh;
        // How many of the three strokes are taken back first; 3 leaves the cancel nothing to
        // revert.
        int32 UndoneBeforeCancel;
    };
    for (const FCase& Case : {FCase{"all held", false, 0}, FCase{"last undone", false, 1}, FCase{"remeshing, last undone", true, 1},
                              FCase{"all undone", true, 3}})
    {
        SCOPED_TRACE(Case.Name);
        ASSERT_NE(Begin(EDynamicMeshSculptBrushType::Offset, Case.bRemesh), nullptr);
        const FDynamicMesh3 Before = CurrentMesh();
        std::vector<FDynamicMesh3> AfterStroke;
        for (int32 Stroke = 0; Stroke < 3; ++Stroke)
        {
            Drag("LeftMouseButton", Center + FVector2D(0, 15 * Stroke), Center + FVector2D(40, 15 * Stroke), 8);
            // AfterStroke[0] is the mesh after the first stroke, and so on, which gives the undos
            // further down a state to compare with.
            AfterStroke.push_back(CurrentMesh());
        }
        for (int32 Undo = 0; Undo < Case.UndoneBeforeCancel; ++Undo)
            History()->Undo();
        // The mesh with only the kept strokes in it. With one stroke undone it equals
        // AfterStroke[1], the state after the second.
        const FDynamicMesh3 Held = CurrentMesh();
        const int32 Kept = 3 - Case.UndoneBeforeCancel;
        // The position moves with undo and redo, so it tells how many steps are applied, whatever
        // undone steps the history still lists.
        const int32 Position = History()->GetCurrentIndex();

        EXPECT_FALSE(Tools->CancelOrCompleteActiveTool(false));
        EXPECT_FALSE(Tools->HaveActiveTool());
        EXPECT_TRUE(SameMesh(CurrentMesh(), Before)) << "the mesh the tool began with";
        ASSERT_EQ(History()->GetCurrentIndex(), Position + (Kept > 0 ? 1 : 0)) << "one step for the cancel, none when it had nothing to revert";
        // There is no cancel step to take back in this case, so the undos below would reach past
        // the strokes into whatever came before them.
        if (Kept == 0)
            continue;
        // No tool is active from here on, so the steps of the strokes and of the cancel have to
        // work without the tool that made them.
        History()->Undo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), Held)) << "undoing the cancel gives the held strokes back";
        History()->Undo();
        // The first undo removed the cancel, this one removes the last kept stroke. With three
        // kept the mesh must match AfterStroke[1], with two AfterStroke[0]; a single kept stroke
        // would lead back to Before.
        EXPECT_TRUE(SameMesh(CurrentMesh(), Kept > 1 ? AfterStroke[size_t(Kept - 2)] : Before)) << "and the strokes undo one by one";
        History()->Redo();
        // The first redo brings back the stroke, the second the cancel.
        History()->Redo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), Before)) << "redo cancels again";
        // Runs Kept + 1 times, once for the cancel and once for each kept stroke: four undos when
        // all three were held. The next case then starts from the same mesh.
        for (int32 Undo = 0; Undo <= Kept; ++Undo)
            History()->Undo();
        EXPECT_TRUE(SameMesh(CurrentMesh(), Before));
    }
}

TEST_F(FSculptToolFixture, FreezeTargetStopsRepeatedStrokesAtOneHeightAboveTheFrozenSurface)
{
    for (const bool bFreeze : {false, true})
    {
        SCOPED_TRACE(bFreeze ? "frozen" : "not frozen");
        UZVDynamicMeshSculptTool* Tool = Begin(EDynamicMeshSculptBrushType::Offset, false);
        ASSERT_NE(Tool, nullptr);
        Tool->SculptProperties->bFreezeTarget = bFreeze;
        const FDynamicMesh3 Base = CurrentMesh();
        // The strokes repeat the same pixels, so their displacements add up on the same vertices
        // unless the frozen surface limits them.
        for (int32 Stroke = 0; Stroke < 6; ++Stroke)
            Drag("LeftMouseButton", Center, Center + FVector2D(20, 0), 8);
        double Highest = 0.0;
        const FDynamicMesh3 After = CurrentMesh();
        // Remeshing is off here, so a vertex keeps its id through all strokes and the two meshes
        // can be compared id by id. The distance counts movement in any direction, not just
        // outwards.
        for (int32 VertexID : Base.VertexIndicesItr())
            Highest = std::max(Highest, FVector3d::Distance(After.GetVertex(VertexID), Base.GetVertex(VertexID)));
        // A world distance: a speed of 0.5 would allow half the brush radius. The same bound
        // serves both runs, as an upper limit when frozen and as the height to exceed when not.
        const double Cap = Tool->SculptProperties->PrimaryBrushSpeed * Tool->GetBrushRadius();
        if (bFreeze)
            EXPECT_LE(Highest, Cap + 1e-6) << "no vertex rises past strength times radius above the frozen surface";
        else
            EXPECT_GT(Highest, Cap) << "unfrozen, the strokes pile up";
        ASSERT_TRUE(Tools->AcceptActiveTool());
        // Takes back all six strokes after the accept, so the second run starts from the same
        // sphere as the first and not from one already raised.
        for (int32 Stroke = 0; Stroke < 6; ++Stroke)
            History()->Undo();
    }
}

TEST_F(FSculptToolFixture, ADragThatMissesTheMeshChangesNothing)
{
    ASSERT_NE(Begin(EDynamicMeshSculptBrushType::Offset, false), nullptr);
    // Counted after the tool has started, so only a step made by the drag itself could change it.
    const int32 Transactions = NumTransactions();
    Drag("LeftMouseButton", Empty, Empty + FVector2D(30, 0));
    EXPECT_EQ(NumTransactions(), Transactions);
    // Original is a valid reference here because the fixture is set up anew for each test and no
    // stroke has touched this sphere.
    EXPECT_TRUE(SameMesh(CurrentMesh(), Original));
}

TEST_F(FSculptToolFixture, ExtendedSettingsDriveTheEngineOptionsAndResetKeepsBrushAndFreeze)
{
    UZVDynamicMeshSculptTool* Tool = Begin(EDynamicMeshSculptBrushType::Flatten, true);
    ASSERT_NE(Tool, nullptr);
    EXPECT_FALSE(Tool->SculptProperties->bDetailPreservingSmooth) << "remeshing in smoothing is on by default";
    EXPECT_FALSE(Tool->SculptProperties->bPreserveUVFlow);
    // Density and triangle size run in opposite directions: a higher density means smaller
    // triangles. Density 8 is limited to 5 and its sign flipped, giving -5, while -3 is within the
    // range and gives 3.
    for (const auto& [Density, TriangleSize] : {std::pair{8, -5}, std::pair{-3, 3}, std::pair{0, 0}})
    {
        Tool->ExtendedSettings->RemeshTargetSize = Density;
        Frame();
        EXPECT_EQ(Tool->RemeshProperties->TriangleSize, TriangleSize) << Density;
    }
    // The setting and the engine option are opposites, so switching remeshing in smoothing off
    // must switch detail-preserving smoothing on.
    Tool->ExtendedSettings->bEnableRemeshInSmoothing = false;
    Frame();
    EXPECT_TRUE(Tool->SculptProperties->bDetailPreservingSmooth);

    const double RadiusBefore = Tool->GetBrushRadius();
    Tool->BrushProperties->BrushSize.AdaptiveSize = 0.6f;
    Frame();
    EXPECT_GT(Tool->GetBrushRadius(), RadiusBefore);

    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    // The rows that OnToolStarted adds for the tool land in this panel, where FindWidget looks for
    // them by label.
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVDynamicMeshSculptToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = Settings->Panel;

    // "Freeze Target" only for brushes that build on a base surface; remeshing rows follow the switch.
    auto Freeze = FindWidget<ZV::ToggleButton>(*Panel, "Freeze Target");
    ASSERT_NE(Freeze, nullptr);
    for (const auto& [Brush, bEnabled] : {std::pair{EDynamicMeshSculptBrushType::Offset, true},
                                          std::pair{EDynamicMeshSculptBrushType::Resample, true},
                                          std::pair{EDynamicMeshSculptBrushType::Move, false},
                                          std::pair{EDynamicMeshSculptBrushType::Flatten, false}})
    {
        Tool->SculptProperties->PrimaryBrushType = Brush;
        // Asked without a Frame in between, so the enabled state has to follow the brush property
        // at once.
        EXPECT_EQ(Freeze->IsEnabled(), bEnabled) << int(Brush);
    }
    auto Density = FindWidget<ZV::IntSlider>(*Panel, "Density");
    ASSERT_NE(Density, nullptr);
    Tool->RemeshProperties->bEnableRemeshing = false;
    EXPECT_FALSE(Density->IsEnabled());
    // A disabled slider still passes on a value set from code, and limits it to its range: 9
    // arrives as 5.
    Density->SetValue(9);
    EXPECT_EQ(Tool->ExtendedSettings->RemeshTargetSize, 5);
    auto Size = FindWidget<ZV::RealSlider>(*Panel, "Size");
    ASSERT_NE(Size, nullptr);
    // Changes the adaptive size from 0.6 to 0.3, the value that must still be there after the
    // reset.
    Size->SetValue(0.3);

    // These values are moved away from their defaults first, so the checks below can tell a
    // setting the reset kept from one it restored. Remeshing and the density were already changed
    // through the steps above.
    Tool->SculptProperties->PrimaryBrushType = EDynamicMeshSculptBrushType::Inflate;
    Tool->SculptProperties->bFreezeTarget = true;
    Tool->SculptProperties->PrimaryBrushSpeed = 0.9f;
    Tool->SculptProperties->bPreserveUVFlow = true;
    ASSERT_TRUE(Panel->TitleBarMenu);
    ASSERT_EQ(Panel->TitleBarMenu->Items.size(), 1u);
    EXPECT_EQ(Panel->TitleBarMenu->Items[0].Label, "Reset to Defaults");
    Panel->TitleBarMenu->Items[0].Action();
    EXPECT_EQ(Tool->SculptProperties->PrimaryBrushType, EDynamicMeshSculptBrushType::Inflate);
    EXPECT_TRUE(Tool->SculptProperties->bFreezeTarget);
    EXPECT_FALSE(Tool->SculptProperties->bPreserveUVFlow);
    EXPECT_FLOAT_EQ(Tool->SculptProperties->PrimaryBrushSpeed, 0.5f);
    EXPECT_TRUE(Tool->RemeshProperties->bEnableRemeshing);
    EXPECT_EQ(Tool->ExtendedSettings->RemeshTargetSize, 0);
    EXPECT_FLOAT_EQ(Tool->BrushProperties->BrushSize.AdaptiveSize, 0.3f) << "the size is a structure the reset keeps";
    Settings->OnToolEnded(Tool);
}
