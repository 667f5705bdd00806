// The polygon-edit tool, built by its builder (nothing registers it in the palette), on a box whose
// top face is picked with a click: extrude, inset and outset (asked for by name, as scripts do)
// change the faces and heights as expected, each is an undo step while the tool runs, accept is one
// "Update Mesh" step, and undo brings the box back.

#include "ToolsFrameworkFixture.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/PolyEdit/ZVPolyEditTool.h"
#include "UObject/Reflection.h"

#include <set>
#include <tuple>

namespace
{
using UE::Geometry::FDynamicMesh3;

int32 GroupCount(const FDynamicMesh3& Mesh)
{
    // A set keeps each group ID once, however many triangles share it; an empty mesh gives 0.
    std::set<int32> Groups;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
        Groups.insert(Mesh.GetTriangleGroup(TriangleID));
    return int32(Groups.size());
}

// Reads the top of the bounding box in the mesh's own space; no object transform is applied.
double HighestZ(const FDynamicMesh3& Mesh)
{
    return Mesh.GetBounds().Max.Z;
}

/** Area of the triangles of Group. */
double GroupArea(const FDynamicMesh3& Mesh, int32 Group)
{
    double Area = 0;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
        if (Mesh.GetTriangleGroup(TriangleID) == Group)
            Area += Mesh.GetTriArea(TriangleID);
    return Area;
}

class FPolyEditToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // The distances last used are kept on these default objects, so they are cleared to stop
        // one test's values from showing up in the next.
        for (UClass* Class : {UPolyEditExtrudeProperties::StaticClass(), UPolyEditInsetProperties::StaticClass(),
                              UPolyEditOutsetProperties::StaticClass()})
            Cast<UInteractiveToolPropertySet>(Class->GetDefaultObject())->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVPolyEditTool>(), "Poly Edit",
                                                          NewObject<UZVPolyEditToolBuilder>(GetTransientPackage()));
        UE::Geometry::FGridBoxMeshGenerator Generator;
        // Half sizes of 50 give a cube with 100-unit edges whose top face lies at Z = 50 and has
        // an area of 10000. Two vertices per edge leave the sides without inner grid lines.
        Generator.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(50, 50, 50));
        Generator.EdgeVertices = UE::Geometry::FIndex3i(2, 2, 2);
        Original = FDynamicMesh3(&Generator.Generate());
        Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Original); });
        Scene->SetSelected(Object, false, true);
        // Looking straight down at the box's top face.
        Actor->SetCameraTransform(FTransform(FRotator(-90, 0, 0).Quaternion(), FVector(0, 0, 500)));
        // Places the pointer before any tool starts, so the first click does not come from an
        // unknown position.
        Move(Center);
    }
    FDynamicMesh3 CurrentMesh() const { return MeshOf(Object); }

    FDynamicMesh3 Original;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FPolyEditToolFixture, ActionsOnTheTopFaceChangeItAndUndoRestoresTheBox)
{
    struct FCase
    {
        const char* Function;
        const char* Step;
        double TopZ;
        double TopArea;
    };
    // Extruding by 50 lifts the top from 50 to 100 and keeps its area at 100 x 100. An inset of 10
    // takes 10 off both ends of an edge, leaving 80 x 80, and an outset adds as much, giving 120 x
    // 120; both stay at Z = 50.
    for (const FCase& Case : {FCase{"BeginExtrudeAction", "Extrude", 100.0, 10000.0},
                              FCase{"BeginInsetAction", "Inset", 50.0, 80.0 * 80.0},
                              FCase{"BeginOutsetAction", "Outset", 50.0, 120.0 * 120.0}})
    {
        SCOPED_TRACE(Case.Function);
        auto* Tool = Cast<UZVPolyEditTool>(Tools->BeginToolByName("Poly Edit"));
        ASSERT_NE(Tool, nullptr);
        EXPECT_EQ(Tool->GetWorld(), App->GetWorld());
        Tool->ExtrudeProperties->Distance = 50.0f;
        Tool->InsetProperties->Distance = 10.0f;
        Tool->OutsetProperties->Distance = 10.0f;
        Click(Center);
        ASSERT_EQ(Tool->GetSelectedGroups().size(), 1u) << "the click picks the top face";

        // Looking the action up by name tests that it is exposed through reflection; a missing
        // function would give null.
        UFunction* Function = Tool->GetClass()->FindFunctionByName(FName(Case.Function));
        ASSERT_NE(Function, nullptr);
        // The empty tuple stands for an argument list with no entries, and the null after it means
        // that no return value is collected.
        std::tuple<> NoArguments;
        Function->Invoke(Tool, &NoArguments, nullptr);
        Frame();
        const FDynamicMesh3& Edited = Tool->GetEditedMesh();
        EXPECT_TRUE(Edited.IsClosed());
        // The top face has four edges and each gains a strip or wall with its own group, while the
        // face itself still counts as one, hence the 4 extra groups.
        EXPECT_EQ(GroupCount(Edited), GroupCount(Original) + 4);
        EXPECT_NEAR(HighestZ(Edited), Case.TopZ, 1e-9);
        // After the action the selection is the resulting top face, so its first group is the one
        // to measure.
        EXPECT_NEAR(GroupArea(Edited, *Tool->GetSelectedGroups().begin()), Case.TopArea, 1e-6);
        EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), Case.Step) << "an undo step in the tool";
        History()->Undo();
        EXPECT_EQ(Tool->GetEditedMesh().TriangleCount(), Original.TriangleCount()) << "undone inside the tool";
        // The redo puts the edit back, so that accepting below has a change to commit.
        History()->Redo();
        EXPECT_EQ(Tool->GetEditedMesh().TriangleCount(), Edited.TriangleCount());

        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Accepted = CurrentMesh();
        EXPECT_EQ(GroupCount(Accepted), GroupCount(Original) + 4);
        EXPECT_NEAR(HighestZ(Accepted), Case.TopZ, 1e-9);
        EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Update Mesh");

        // One undo after accepting must return to the original box, although the edit also had its
        // own step inside the tool. This also gives the next case a fresh box to start from.
        History()->Undo();
        const FDynamicMesh3 Restored = CurrentMesh();
        EXPECT_EQ(Restored.TriangleCount(), Original.TriangleCount());
        EXPECT_NEAR(HighestZ(Restored), 50.0, 1e-9);
        EXPECT_EQ(GroupCount(Restored), GroupCount(Original));
    }
}

TEST_F(FPolyEditToolFixture, CutFacesSplitsTheSelectionAlongTheDrawnLine)
{
    auto* Tool = Cast<UZVPolyEditTool>(Tools->BeginToolByName("Poly Edit"));
    ASSERT_NE(Tool, nullptr);
    // The face has to be selected before the cut begins, since the cut applies to the selection.
    Click(Center);
    Tool->BeginCutFacesAction();
    Frame();
    // A vertical line through the middle of the face, seen from above.
    Click(FVector2D(400, 250));
    // This second click ends the line; both points share x = 400, so it runs straight across the
    // face. One face becomes two, which adds a single group.
    Click(FVector2D(400, 350));
    EXPECT_EQ(GroupCount(Tool->GetEditedMesh()), GroupCount(Original) + 1);
    EXPECT_TRUE(Tool->GetEditedMesh().IsClosed());
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_EQ(CurrentMesh().TriangleCount(), Original.TriangleCount()) << "cancel keeps the box";
}

TEST_F(FPolyEditToolFixture, ActionsWithoutASelectionChangeNothing)
{
    auto* Tool = Cast<UZVPolyEditTool>(Tools->BeginToolByName("Poly Edit"));
    ASSERT_NE(Tool, nullptr);
    // Clicks away from the box so that nothing is selected when the action is requested.
    Click(Empty);
    EXPECT_TRUE(Tool->GetSelectedGroups().empty());
    const int32 Transactions = NumTransactions();
    // The action reports false and adds no history entry. With no edit made, the tool has nothing
    // to accept either.
    EXPECT_FALSE(Tool->ApplyAction(EEditMeshPolygonsToolActions::Extrude));
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_FALSE(Tool->CanAccept());
}
