// The "Label" tool end to end on the headless application: a click on a box's face places the label,
// accept welds a closed, manifold text solid into the box (for plain, accented and Greek text) as
// one undo step, and the settings answer the panel, the Q key and the right-drag clutch.

#include "MeshUtilityToolFixture.h"

#include "Tools/Label/QKMeshLabelTool.h"
#include "Tools/Label/QKMeshLabelToolUI.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

namespace
{
class MeshLabelTool : public FMeshUtilityToolFixture
{
protected:
    // The base set-up must come first because it provides Tools. The box is made and selected here
    // because the tool is started on the current selection.
    void SetUp() override
    {
        FMeshUtilityToolFixture::SetUp();
        // The cache sits on the class default object, which outlives a single test, so settings
        // saved by an earlier test would otherwise carry over.
        GetMutableDefault<UQKMeshLabelToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKMeshLabelTool>(), "Label",
                                                          NewObject<UQKMeshLabelToolBuilder>(GetTransientPackage()));
        // The face x = -50 looks at the camera; finely tessellated so the label has a region to replace.
        Box = AddNamed("Box", MakeBox(FVector3d(50, 50, 50), 51), nullptr);
        Select({Box});
    }

    // Hands the text to the tool through the settings cache: a separate settings object saves it,
    // and the tool picks it up when it starts. Clearing the cache first leaves the other settings
    // at their defaults. A failed start is reported with EXPECT, as ASSERT cannot be used in a
    // function that returns a value, so callers check for null themselves.
    UQKMeshLabelTool* Begin(const char* Text)
    {
        GetMutableDefault<UQKMeshLabelToolSettings>()->CachedPropertiesMap.clear();
        auto* Stored = NewObject<UQKMeshLabelToolSettings>(GetTransientPackage());
        Stored->Text = Text;
        Stored->SaveProperties(nullptr);
        auto* Tool = Cast<UQKMeshLabelTool>(Tools->BeginToolByName("Label"));
        EXPECT_TRUE(Tool && Tool->Settings) << "the tool starts on the selected box";
        if (Tool)
            for (int32 Step = 0; Step < 4; ++Step)
                Frame();
        return Tool;
    }
    UDynamicMeshSO* Box = nullptr;
};

TEST_F(MeshLabelTool, AClickPlacesTheLabelAndAcceptWeldsAClosedTextSolidInOneUndoStep)
{
    // All four texts use the same box; the Undo at the end of each pass gives the next one an
    // unlabelled box.
    for (const char* Text : {"Label", "Größe", "Ωμέγα", "AB\nCD"})
    {
        SCOPED_TRACE(Text);
        UQKMeshLabelTool* Tool = Begin(Text);
        ASSERT_NE(Tool, nullptr);
        EXPECT_FALSE(Box->IsVisible());
        EXPECT_FALSE(Tool->CanAccept()) << "nothing is placed before the first click";
        Click(Center);
        Frame();
        ASSERT_TRUE(Tool->LastHit.bHit);
        ASSERT_FALSE(Tool->TextPolygons.empty());
        ASSERT_FALSE(Tool->RegionTriangles.empty());
        ASSERT_TRUE(Tool->CanAccept());
        EXPECT_FALSE(Tool->TextTriangles.empty());
        // Taken before the accept as the reference both for the growth in triangles and for the
        // undo.
        const FDynamicMesh3 Before = MeshOf(Box);
        const int32 Transactions = NumTransactions();
        ASSERT_TRUE(Tools->AcceptActiveTool());

        const FDynamicMesh3 After = MeshOf(Box);
        EXPECT_TRUE(Box->IsVisible());
        EXPECT_GT(After.TriangleCount(), Before.TriangleCount());
        EXPECT_TRUE(After.IsClosed()) << "the patch is welded into the hole it replaces";
        EXPECT_TRUE(After.CheckValidity(false));
        // The face lies at x = -50 and the default height is 1, so the text should reach about
        // -51; half a unit leaves room for tolerance.
        EXPECT_LT(After.GetBounds().Min.X, -50.0 - 0.5) << "the text stands out of the face by its height";
        // Compared for the first text only, the one pass that runs before any Undo of this test.
        if (std::string(Text) == "Label")
            EXPECT_EQ(NumTransactions(), Transactions + 1);
        History()->Undo();
        EXPECT_EQ(MeshOf(Box).TriangleCount(), Before.TriangleCount());
    }
}

// Two squares far from the label whose open edges meet: a seam the user left open on purpose.
TEST_F(MeshLabelTool, AcceptWeldsOnlyThePatchIntoItsHole)
{
    FDynamicMesh3 WithSeam = MakeBox(FVector3d(50, 50, 50), 51);
    // The squares span x 100 to 110 and 110 to 120, each with its own four vertices. They touch
    // along x = 110 in position but share no edge.
    for (const double X0 : {100.0, 110.0})
    {
        const int32 A = WithSeam.AppendVertex(FVector3d(X0, 0, 0)), B = WithSeam.AppendVertex(FVector3d(X0 + 10, 0, 0));
        const int32 C = WithSeam.AppendVertex(FVector3d(X0 + 10, 10, 0)), D = WithSeam.AppendVertex(FVector3d(X0, 10, 0));
        WithSeam.AppendTriangle(A, B, C);
        WithSeam.AppendTriangle(A, C, D);
    }
    const auto OpenEdges = [](const FDynamicMesh3& Mesh) {
        int32 Count = 0;
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
            Count += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
        return Count;
    };
    // Each square has four open edges, its diagonal being shared by its two triangles, and the box
    // has none. Welding the seam at x = 110 would turn two open edges into one inner edge and
    // leave 6, which is what the same count after the accept rules out.
    ASSERT_EQ(OpenEdges(WithSeam), 8);
    Box->CopyMesh(WithSeam);
    UQKMeshLabelTool* Tool = Begin("Label");
    ASSERT_NE(Tool, nullptr);
    Click(Center);
    Frame();
    ASSERT_TRUE(Tool->CanAccept());
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const FDynamicMesh3 After = MeshOf(Box);
    EXPECT_TRUE(After.CheckValidity(false));
    EXPECT_EQ(OpenEdges(After), 8) << "the label's seam is closed, the squares' seam stays open";
    EXPECT_LT(After.GetBounds().Min.X, -50.0 - 0.5);
}

TEST_F(MeshLabelTool, MissesEmptyTextAndCancelLeaveTheObjectAlone)
{
    // With no text, a hit alone must not be enough: the click on the box below registers but
    // yields no triangles and nothing to accept.
    UQKMeshLabelTool* Tool = Begin("");
    ASSERT_NE(Tool, nullptr);
    Click(Empty);
    Frame();
    EXPECT_FALSE(Tool->LastHit.bHit) << "a press off the object changes nothing";
    Click(Center);
    Frame();
    EXPECT_TRUE(Tool->LastHit.bHit);
    EXPECT_TRUE(Tool->TextTriangles.empty());
    EXPECT_FALSE(Tool->CanAccept()) << "no text, no label";
    const int32 Transactions = NumTransactions();
    // Cancelling must show the box again, which the tool hides while it runs, and must add no undo
    // step.
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_TRUE(Box->IsVisible());
    EXPECT_EQ(NumTransactions(), Transactions);
}

TEST_F(MeshLabelTool, TheKeyThePanelAndTheClutchChangeTheSettings)
{
    UQKMeshLabelTool* Tool = Begin("Label");
    ASSERT_NE(Tool, nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = OpenPanel(Tool);
    const auto Mode = FindWidget<ZV::EnumComboSelector>(*Panel, "Extrude Mode");
    ASSERT_TRUE(Mode);
    EXPECT_EQ(Mode->GetValue(), 1) << "Straight";
    // Runs the action directly instead of pressing the key. The selector is not touched, yet reads
    // 0 afterwards, so it follows the setting; SetValue below checks the other direction.
    ASSERT_TRUE(Tool->ExecuteAction(10100));
    EXPECT_EQ(Tool->Settings->OffsetMode, EQKMeshLabelOffsetMode::Wrapped);
    EXPECT_EQ(Mode->GetValue(), 0);
    Mode->SetValue(1);
    EXPECT_EQ(Tool->Settings->OffsetMode, EQKMeshLabelOffsetMode::Fixed);

    const auto Text = FindWidget<ZV::TextEntry>(*Panel, "Text");
    ASSERT_TRUE(Text);
    Text->SetValue("Two\n\nLines");
    Frame();
    Frame();
    EXPECT_EQ(Tool->NumTextLines, 2) << "empty lines do not count";

    // Right drags with the modifiers: far down with Shift+Ctrl clamps the size, Ctrl clamps the height.
    KeyDown("LeftShift");
    KeyDown("LeftControl");
    // A frame after each change of modifier lets the tool see the new key state before the drag
    // begins.
    Frame();
    Drag("RightMouseButton", Center, Center + FVector2D(0, 250), 5);
    // 250 pixels down take the size from 10 to 7.5, a hundredth per pixel.
    EXPECT_FLOAT_EQ(Tool->Settings->CharHeight, 7.5f);
    // Three drags of 290 pixels would lead from 7.5 through 4.6 and 1.7 to -1.2, so the last one
    // has to stop at the minimum of 0.1.
    Drag("RightMouseButton", Center, Center + FVector2D(0, 290), 5);
    Drag("RightMouseButton", Center, Center + FVector2D(0, 290), 5);
    Drag("RightMouseButton", Center, Center + FVector2D(0, 290), 5);
    EXPECT_FLOAT_EQ(Tool->Settings->CharHeight, 0.1f);
    // Control stays down, so the next drags change the height instead of the size.
    KeyUp("LeftShift");
    Frame();
    Drag("RightMouseButton", Center, Center + FVector2D(290, -290), 5);
    Drag("RightMouseButton", Center, Center + FVector2D(290, -290), 5);
    EXPECT_FLOAT_EQ(Tool->Settings->Height, 10.0f);
    KeyUp("LeftControl");
    KeyDown("LeftShift");
    Frame();
    // With Shift alone the same gesture turns the label.
    Drag("RightMouseButton", Center, Center + FVector2D(200, 100), 5);
    EXPECT_NEAR(Tool->Settings->Rotation, 30.0f, 1e-3);
    KeyUp("LeftShift");
    Frame();

    // The drags left size, height and rotation all away from their defaults, so each check below
    // would notice a value that was not reset.
    ResetFromMenu(*Panel);
    EXPECT_EQ(Tool->Settings->Text, "Two\n\nLines") << "the reset keeps the text";
    EXPECT_FLOAT_EQ(Tool->Settings->CharHeight, 10.0f);
    EXPECT_FLOAT_EQ(Tool->Settings->Height, 1.0f);
    EXPECT_FLOAT_EQ(Tool->Settings->Rotation, 0.0f);
    Tools->CancelOrCompleteActiveTool(true);
}
} // namespace
