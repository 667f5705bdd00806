// The "AutoRepair" tool end to end on scene objects (with no .NET runtime installed, so the native
// repair runs): a sphere with a hole comes back closed in one undo step that undoes and redoes;
// cancel leaves the object as it was; the panel edits the settings and resets them; and a repair
// that yields no mesh commits nothing and says so on screen.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "Generators/SphereGenerator.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairToolUI.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "Generators/CylinderGenerator.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Selections/MeshConnectedComponents.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <cmath>

namespace
{
using UE::Geometry::FDynamicMesh3;

// A closed sphere of radius 50 around the origin; the arguments only set how fine it is. Other
// numbers in these tests rest on that radius: the cap cut at Z 45, the spout's reach past 70, and
// the expected volume.
FDynamicMesh3 Ball(int32 NumPhi, int32 NumTheta)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 50.0;
    Sphere.NumPhi = NumPhi;
    Sphere.NumTheta = NumTheta;
    return FDynamicMesh3(&Sphere.Generate());
}

FDynamicMesh3 SphereWithHole()
{
    FDynamicMesh3 Mesh = Ball(16, 24);
    // A cap of triangles around the top goes: one hole, as a damaged scan or export leaves.
    std::vector<int32> Cap;
    // Collects the triangles first and removes them in a second loop, because removing them here
    // would change the mesh while its triangles are being walked.
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
        if (Mesh.GetTriCentroid(TriangleID).Z > 45.0)
            Cap.push_back(TriangleID);
    for (int32 TriangleID : Cap)
        Mesh.RemoveTriangle(TriangleID);
    return Mesh;
}

// Two closed boxes that overlap, with no faces in a common plane.
FDynamicMesh3 OverlappingBoxes()
{
    FDynamicMesh3 Mesh;
    // With half sizes of 25, the first box spans -25 to 25 on each axis and the second spans -5 to
    // 45 in X, -15 to 35 in Y and -20 to 30 in Z. They overlap deeply, yet no two faces share a
    // plane, which keeps the union free of coplanar cases.
    for (const FVector3d& Center : {FVector3d(0, 0, 0), FVector3d(20, 10, 5)})
    {
        UE::Geometry::FGridBoxMeshGenerator Box;
        Box.Box = UE::Geometry::FOrientedBox3d(Center, FVector3d(25, 25, 25));
        Box.EdgeVertices = UE::Geometry::FIndex3i(3, 3, 3);
        FDynamicMesh3 Part(&Box.Generate());
        UE::Geometry::FMeshIndexMappings Maps;
        // Appending copies the part in without welding or cutting anything, so the mesh holds two
        // separate shells that pass through each other.
        UE::Geometry::FDynamicMeshEditor(&Mesh).AppendMesh(&Part, Maps);
    }
    return Mesh;
}

// A teapot's body and spout: a closed ball and an open tube, both ends open, that runs from inside
// the ball out through its side.
FDynamicMesh3 BallWithSpout()
{
    FDynamicMesh3 Mesh = Ball(24, 32);
    UE::Geometry::FCylinderGenerator Tube;
    Tube.Radius[0] = 10.0;
    Tube.Radius[1] = 5.0;
    Tube.Height = 70.0;
    Tube.AngleSamples = 24;
    Tube.LengthSamples = 6;
    FDynamicMesh3 Spout(&Tube.Generate());
    // Along +Z from z = 0: laid along +X, tilted up, starting 25 units inside the ball.
    const double Tilt = 0.5;
    for (int32 VertexID : Spout.VertexIndicesItr())
    {
        // A quarter turn and a shift, not a mirror, so the triangles keep their facing. The tube's
        // Z of 0 to 70 becomes an X of 25 to 95. After the tilt of 0.5 radians its axis runs from
        // about (22, 0, 12), inside the ball, to about (83, 0, 46), well outside it.
        const FVector3d P = Spout.GetVertex(VertexID);
        const FVector3d Along(P.Z + 25.0, P.Y, -P.X);
        Spout.SetVertex(VertexID, FVector3d(Along.X * std::cos(Tilt) - Along.Z * std::sin(Tilt), Along.Y, Along.X * std::sin(Tilt) + Along.Z * std::cos(Tilt)));
    }
    UE::Geometry::FMeshIndexMappings Maps;
    UE::Geometry::FDynamicMeshEditor(&Mesh).AppendMesh(&Spout, Maps);
    return Mesh;
}

// Adds the signed volumes of the tetrahedra between the origin and each triangle; | is the dot
// product and ^ the cross product. On a closed mesh the parts outside the surface cancel out, and
// the absolute value drops the facing. On an open mesh the sum would depend on where the origin
// lies. Overlapping shells count their shared space twice.
double Volume(const FDynamicMesh3& Mesh)
{
    double Sum = 0;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i T = Mesh.GetTriangle(TriangleID);
        Sum += (Mesh.GetVertex(T.A) | (Mesh.GetVertex(T.B) ^ Mesh.GetVertex(T.C))) / 6.0;
    }
    return std::abs(Sum);
}

// Counts groups of triangles linked through shared edges. Shells that merely pass through each
// other share none, so they count separately until a union joins them.
int32 CountParts(const FDynamicMesh3& Mesh)
{
    UE::Geometry::FMeshConnectedComponents Parts(&Mesh);
    Parts.FindConnectedTriangles();
    return Parts.Num();
}

// Triangles with no area (all corners on one line): nothing survives their clean-up.
FDynamicMesh3 OnlyDegenerateTriangles()
{
    FDynamicMesh3 Mesh;
    for (int32 Index = 0; Index < 4; ++Index)
    {
        // Each triangle has its own three corners on the X axis. Index 1, for example, uses x =
        // 10, 11 and 12.
        const double X = Index * 10.0;
        const int32 A = Mesh.AppendVertex(FVector3d(X, 0, 0));
        const int32 B = Mesh.AppendVertex(FVector3d(X + 1, 0, 0));
        const int32 C = Mesh.AppendVertex(FVector3d(X + 2, 0, 0));
        Mesh.AppendTriangle(A, B, C);
    }
    return Mesh;
}

// Holds the scene object under repair and a copy of its mesh from before the tool ran, which the
// tests compare with after accept, undo and cancel.
class FAutoRepairToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        GetMutableDefault<UZVMeshAutoRepairToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVMeshAutoRepairTool>(), "AutoRepair",
                                                          NewObject<UZVMeshAutoRepairToolBuilder>(GetTransientPackage()));
        // The message list is shared by the whole process. Clearing it keeps a message from an
        // earlier test from satisfying MessageShown.
        FZVToolMessages::Get().Clear();
    }

    void AddSelected(const FDynamicMesh3& Mesh)
    {
        // Overwritten on every call, as is Object, so in tests that loop both refer to the mesh
        // added last.
        Original = Mesh;
        Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
        ASSERT_NE(Object, nullptr);
        Scene->SetSelected(Object, false, true);
    }
    /** Starts the tool from its registered name and lets it repair. */
    UZVMeshAutoRepairTool* Begin()
    {
        // May be null if the tool does not start, which callers assert. The two frames give the
        // tool time to repair; the tests then read HasRepairedMesh without waiting any further.
        auto* Tool = Cast<UZVMeshAutoRepairTool>(Tools->BeginToolByName("AutoRepair"));
        Frame();
        Frame();
        return Tool;
    }
    FDynamicMesh3 CurrentMesh() const { return MeshOf(Object); }
    bool MessageShown(const std::string& Text) const
    {
        // Looks for the text anywhere inside each message, with case counting, so the tests need
        // to quote only the telling part.
        for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
            if (Message.Text.find(Text) != std::string::npos)
                return true;
        return false;
    }

    FDynamicMesh3 Original;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FAutoRepairToolFixture, AcceptClosesTheMeshInOneUndoStep)
{
    AddSelected(SphereWithHole());
    // Makes sure the input really is open; otherwise the closed result below would prove nothing.
    ASSERT_FALSE(Original.IsClosed());
    UZVMeshAutoRepairTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->GetToolInfo().ToolDisplayName.ToString(), "AutoRepair Mesh");
    EXPECT_TRUE(MessageShown("Autorepair the mesh"));
    EXPECT_TRUE(MessageShown("the built-in repair ran")) << "no .NET runtime here: the user is told which repair ran";
    EXPECT_FALSE(Object->GetMeshComponent()->IsVisible()) << "the preview stands in for the object";
    ASSERT_TRUE(Tool->HasRepairedMesh());
    ASSERT_TRUE(Tools->CanAcceptActiveTool());

    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const FDynamicMesh3 Repaired = CurrentMesh();
    EXPECT_TRUE(Repaired.IsClosed());
    // The count has to rise: the hole must be filled with new triangles, and a mesh closed by
    // dropping faces would fail.
    EXPECT_GT(Repaired.TriangleCount(), Original.TriangleCount());
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
    ASSERT_EQ(NumTransactions(), Transactions + 1);

    // Checks both the closed state and the triangle count each way, so undo must bring back the
    // damaged mesh and redo the repaired one.
    History()->Undo();
    EXPECT_FALSE(CurrentMesh().IsClosed());
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount());
    History()->Redo();
    EXPECT_TRUE(CurrentMesh().IsClosed());
    EXPECT_EQ(CurrentMesh().TriangleCount(), Repaired.TriangleCount());
}

TEST_F(FAutoRepairToolFixture, SelfUnionMergesOverlappingShellsOnlyWhenOn)
{
    for (const bool bSelfUnion : {false, true})
    {
        SCOPED_TRACE(bSelfUnion);
        // Each pass adds a fresh pair of boxes, because accepting rewrites the object of the pass
        // before.
        AddSelected(OverlappingBoxes());
        ASSERT_EQ(CountParts(Original), 2);
        UZVMeshAutoRepairTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        // Begin has already repaired once with the starting settings, where self-union is on. The
        // next frame must pick up the change, or the pass with it off would still yield one part.
        Tool->Settings->bApplySelfUnion = bSelfUnion;
        Frame();
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Repaired = CurrentMesh();
        EXPECT_EQ(CountParts(Repaired), bSelfUnion ? 1 : 2);
        EXPECT_TRUE(Repaired.IsClosed());
    }
}

// Remove Interior takes the spout's inner end without leaving it open where it meets the body; with
// Self-Union the two become one closed solid, with no open spikes at the join.
TEST_F(FAutoRepairToolFixture, RemoveInteriorLeavesASpoutThroughItsBodyClosed)
{
    for (const bool bSelfUnion : {false, true})
    {
        SCOPED_TRACE(bSelfUnion);
        AddSelected(BallWithSpout());
        UZVMeshAutoRepairTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        // As above, the settings change after a first repair has run, so the result accepted below
        // also shows that the tool repairs again.
        Tool->Settings->RemoveMode = EMeshAutoRepairRemoveMode::Interior;
        Tool->Settings->bApplySelfUnion = bSelfUnion;
        Frame();
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Repaired = CurrentMesh();
        // Counts the open edges instead of asking only whether the mesh is closed, so a failure
        // tells how large the gap is.
        int32 Open = 0;
        for (int32 EdgeID : Repaired.EdgeIndicesItr())
            Open += Repaired.IsBoundaryEdge(EdgeID) ? 1 : 0;
        EXPECT_EQ(Open, 0);
        // The ball alone ends at x = 50, and the spout's tip lies near x = 83, so passing 70 needs
        // most of its outer part.
        EXPECT_GT(Repaired.GetBounds().Max.X, 70.0) << "the spout is kept";
        // Without the union the two shells may still overlap, and Volume would count the shared
        // space twice, so the checks below apply only to the merged solid.
        if (!bSelfUnion)
            continue;
        EXPECT_EQ(CountParts(Repaired), 1);
        // The exact sphere's volume, about 523,600; within this block the name hides the function
        // Ball. A mesh of flat faces encloses a little less, hence the 0.97. The whole tube would
        // add only about 2.5 percent, so the upper limit of 1.1 leaves ample room.
        const double Ball = 4.0 / 3.0 * 3.14159265358979 * 50.0 * 50.0 * 50.0;
        EXPECT_GT(Volume(Repaired), 0.97 * Ball) << "the body is whole";
        EXPECT_LT(Volume(Repaired), 1.1 * Ball) << "and only the spout's outer part is added";
    }
}

TEST_F(FAutoRepairToolFixture, CancelLeavesTheObjectAsItWas)
{
    AddSelected(SphereWithHole());
    ASSERT_NE(Begin(), nullptr);
    // Taken while the tool is running, so the comparison covers just what cancelling records.
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount());
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
}

TEST_F(FAutoRepairToolFixture, RepairThatYieldsNoMeshCommitsNothingAndSaysSo)
{
    AddSelected(OnlyDegenerateTriangles());
    UZVMeshAutoRepairTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_FALSE(Tool->HasRepairedMesh());
    EXPECT_FALSE(Tools->CanAcceptActiveTool());
    EXPECT_TRUE(MessageShown("AutoRepair returned no mesh"));

    const int32 Transactions = NumTransactions();
    // Goes to the tool manager with an explicit accept, although CanAcceptActiveTool has just said
    // no. This drives the tool's own shutdown with no repaired mesh in hand, which must close it,
    // show the object again and leave the mesh alone.
    Tools->GetToolManager()->DeactivateTool(EToolSide::Left, EToolShutdownType::Accept);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(NumTransactions(), Transactions) << "no undo step for a repair that did nothing";
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount());
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
}

TEST_F(FAutoRepairToolFixture, PanelEditsTheSettingsAndResetsThem)
{
    AddSelected(SphereWithHole());
    UZVMeshAutoRepairTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVMeshAutoRepairToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    ZV::ControlPanel& Panel = *Settings->Panel;

    // Lists the sections that have at least one row. A section's name is added at its first row
    // and skipped for the rows that follow, so several rows in one section give one entry, and an
    // empty section gives none.
    std::vector<std::string> Sections;
    Panel.ForEachSection([&](int Section, const std::string& Name) {
        Panel.ForEachRow(Section, [&](int, const ZV::ControlPanel::Row&) {
            if (Sections.empty() || Sections.back() != Name)
                Sections.push_back(Name);
        });
    });
    EXPECT_EQ(Sections, std::vector<std::string>{"AutoRepair Options"});

    // Every widget writes its setting, within the panel's range.
    UZVMeshAutoRepairToolSettings& Values = *Tool->Settings;
    auto Tolerance = FindWidget<ZV::RealTextEntry>(Panel, "Tolerance");
    auto MinEdge = FindWidget<ZV::RealTextEntry>(Panel, "Min Edge Len");
    auto Erosion = FindWidget<ZV::IntSlider>(Panel, "Erosion Iters");
    auto Remove = FindWidget<ZV::EnumComboSelector>(Panel, "Remove Interior");
    auto SelfUnion = FindWidget<ZV::Checkbox>(Panel, "Self-Union");
    ASSERT_TRUE(Tolerance && MinEdge && Erosion && Remove && SelfUnion);
    // Two of the values lie beyond their limits: 1000 is cut to 100 for the tolerance, and 500 to
    // 100 for the erosion. The others are stored as given, and entry 2 of the list is Occluded.
    Tolerance->SetValue(1000.0);
    MinEdge->SetValue(0.5);
    Erosion->SetValue(500);
    Remove->SetValue(2);
    SelfUnion->SetValue(false);
    EXPECT_EQ(Values.RepairTolerance, 100.0);
    EXPECT_EQ(Values.MinEdgeLength, 0.5);
    EXPECT_EQ(Values.ErosionIterations, 100);
    EXPECT_EQ(Values.RemoveMode, EMeshAutoRepairRemoveMode::Occluded);
    EXPECT_FALSE(Values.bApplySelfUnion);

    ASSERT_TRUE(Panel.TitleBarMenu);
    ASSERT_EQ(Panel.TitleBarMenu->Items.size(), 1u);
    EXPECT_EQ(Panel.TitleBarMenu->Items[0].Label, "Reset to Defaults");
    // Every setting was moved off its default above, so each check below can pass only if the
    // reset restored that setting.
    Panel.TitleBarMenu->Items[0].Action();
    EXPECT_EQ(Values.RepairTolerance, 1e-6);
    EXPECT_EQ(Values.MinEdgeLength, 0.0001);
    EXPECT_EQ(Values.ErosionIterations, 5);
    EXPECT_EQ(Values.RemoveMode, EMeshAutoRepairRemoveMode::None);
    EXPECT_TRUE(Values.bApplySelfUnion);
}
