// The selection edit commands on a scene object of the headless application: what each selects or
// makes of the mesh, that each is one undo step (or none when nothing changes), and that undo gives
// back the exact mesh and selection.

#include "MeshSelectionFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVMaterial.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"

namespace
{
using UE::Geometry::FDynamicMesh3;
namespace Edits = ZV::MeshSelectionEdits;

/** Same vertex positions by ID and the same triangles by ID. */
void ExpectSameMesh(const FDynamicMesh3& Actual, const FDynamicMesh3& Expected)
{
    // An ASSERT in this helper returns from the helper alone, so a calling test goes on to its
    // next check. The vertex count matters on its own: a vertex split in two keeps its position,
    // so comparing corner positions would not notice it.
    ASSERT_EQ(Actual.TriangleCount(), Expected.TriangleCount());
    ASSERT_EQ(Actual.VertexCount(), Expected.VertexCount());
    // With equal triangle counts, finding each expected ID in the actual mesh also proves that it
    // holds no extra IDs.
    for (int32 TriangleID : Expected.TriangleIndicesItr())
    {
        ASSERT_TRUE(Actual.IsTriangle(TriangleID));
        for (int32 Corner = 0; Corner < 3; ++Corner)
            EXPECT_EQ(Actual.GetTriVertex(TriangleID, Corner), Expected.GetTriVertex(TriangleID, Corner));
    }
}

// Adds row and column helpers to the selection fixture. Cell (Row, Column) owns triangles 2 * (Row
// * Cells + Column) and the one after it, so triangle 110 is the first of cell (5, 5) on the
// ten-cell grid.
class FMeshSelectionEditsTest : public FMeshSelectionFixture
{
protected:
    // Clears before adding, so what an earlier case left selected cannot leak into the next one.
    // Tests read Position() after this call, which keeps the setup out of their step counts.
    void Select(const std::vector<int32>& Triangles)
    {
        Object->ClearElementSelection();
        Object->ModifyTriangleSelectionFromList(Triangles, false);
    }
    // The end row and end column are excluded: Block(3, 6, 3, 6) is 3 × 3 cells, or 18 triangles.
    // The result is sorted so that it compares directly with Selected().
    std::vector<int32> Block(int32 FirstRow, int32 EndRow, int32 FirstColumn, int32 EndColumn) const
    {
        std::vector<int32> Result;
        for (int32 Row = FirstRow; Row < EndRow; ++Row)
            for (int32 Column = FirstColumn; Column < EndColumn; ++Column)
                for (int32 TriangleID : CellTriangles(Row, Column))
                    Result.push_back(TriangleID);
        return Sorted(Result);
    }
    std::vector<int32> AllTriangles() const { return Block(0, Cells, 0, Cells); }
    // Needs at least one recorded step, since back() on an empty list is undefined. The reference
    // points into the history, so use it before the next command or undo.
    const FText& LastStep() const { return History()->GetTransactions().back().Description; }
};
} // namespace

TEST_F(FMeshSelectionEditsTest, SelectionCommandsSelectAndRecordOneStepOrNone)
{
    // One row deep, so each of its triangles has a corner on the line shared with the unselected
    // row above. Shrinking therefore leaves nothing of it.
    const std::vector<int32> Strip = Block(0, 1, 0, Cells); // the bottom row, along the open border
    // After is the whole selection expected, not a difference. Some rows pin less obvious results:
    // inverting a full selection leaves it empty and is recorded under the name "Clear Selection",
    // and expanding to groups on a mesh without groups floods the whole connected grid.
    struct FCase
    {
        const char* Name;
        std::vector<int32> Before;
        std::function<void(UDynamicMeshSO*)> Run;
        std::vector<int32> After;
        const char* Step; // null: nothing recorded
    } Cases[] = {
        {"clear", {3, 4}, [](UDynamicMeshSO* O) { Edits::ClearSelection(O); }, {}, "Clear Selection"},
        {"clear without a selection", {}, [](UDynamicMeshSO* O) { Edits::ClearSelection(O); }, {}, nullptr},
        {"select all", {3}, [](UDynamicMeshSO* O) { Edits::SelectAll(O); }, AllTriangles(), "Select All"},
        {"select all when all are selected", AllTriangles(), [](UDynamicMeshSO* O) { Edits::SelectAll(O); }, AllTriangles(), nullptr},
        {"invert", Block(0, 5, 0, Cells), [](UDynamicMeshSO* O) { Edits::InvertSelection(O); }, Block(5, Cells, 0, Cells),
         "Invert Selection"},
        {"invert everything", AllTriangles(), [](UDynamicMeshSO* O) { Edits::InvertSelection(O); }, {}, "Clear Selection"},
        {"expand connected", {7}, [](UDynamicMeshSO* O) { Edits::InvertOrExpandConnected(O, false); }, AllTriangles(),
         "Expand (Connected)"},
        {"grow then nothing to grow", AllTriangles(), [](UDynamicMeshSO* O) { Edits::GrowOrShrinkSelection(O, true); },
         AllTriangles(), nullptr},
        {"shrink a border strip away", Strip, [](UDynamicMeshSO* O) { Edits::GrowOrShrinkSelection(O, false); }, {},
         "Shrink Selection"},
        {"shrink a block by its border ring", Block(2, 8, 2, 8), [](UDynamicMeshSO* O) { Edits::GrowOrShrinkSelection(O, false); },
         Block(3, 7, 3, 7), "Shrink Selection"},
        {"expand to groups without groups", {9}, [](UDynamicMeshSO* O) { Edits::ExpandToGroups(O, -1, false); }, AllTriangles(),
         "Expand To Groups"},
        {"largest part already selected", AllTriangles(), [](UDynamicMeshSO* O) { Edits::SelectLargest(O, false); },
         AllTriangles(), nullptr},
        {"optimize drops a loner", {0, 1, 110}, [](UDynamicMeshSO* O) { Edits::OptimizeSelection(O, false); }, {0, 1},
         "Optimize Selection"},
    };
    // The cases share one object and one history, so each must set its own selection and not count
    // on the position an earlier case left.
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Select(Case.Before);
        const int32 Steps = Position();
        Case.Run(Object);
        EXPECT_EQ(Selected(Object), Sorted(Case.After));
        // A case without a step must stop here: an Undo would take back something older than the
        // command under test.
        if (!Case.Step)
        {
            EXPECT_EQ(Position(), Steps);
            continue;
        }
        // Asserted before the description is read, because without a new step LastStep() would
        // describe an earlier command.
        ASSERT_EQ(Position(), Steps + 1);
        EXPECT_EQ(LastStep().ToString(), Case.Step);
        History()->Undo();
        EXPECT_EQ(Selected(Object), Sorted(Case.Before)) << "one undo restores the exact selection";
    }
}

TEST_F(FMeshSelectionEditsTest, OptimizeFillsAOneTriangleHoleAndGroupsStopTheGroupExpansion)
{
    std::vector<int32> Holed = Block(3, 6, 3, 6);
    // Removes triangle 88, the first of cell (4, 4), and leaves its partner 89, so the hole is a
    // single triangle enclosed by selected ones.
    std::erase(Holed, 2 * (4 * Cells + 4));
    Select(Holed);
    Edits::OptimizeSelection(Object, false);
    // The hole is filled; the block's two corner triangles that touch it by one edge only are fins.
    std::vector<int32> Expected = Block(3, 6, 3, 6);
    // The cells' diagonals decide which corners go. In these two corner cells one triangle holds
    // both outer edges and has a single selected neighbour. In the other two the diagonal runs
    // into the corner, so each triangle has one outer edge and stays: 18 - 2 = 16 remain.
    std::erase(Expected, CellTriangles(3, 5)[0]);
    std::erase(Expected, CellTriangles(5, 3)[1]);
    EXPECT_EQ(Selected(Object), Expected);

    Object->EditMesh([](FDynamicMesh3& Mesh) {
        if (!Mesh.HasTriangleGroups())
            Mesh.EnableTriangleGroups(0);
    });
    // Rows 0 to 4 get group 7 while the upper half keeps its old group. The flood from triangle 0
    // should then stop at 100 triangles, where the ungrouped mesh in the table above gives all
    // 200.
    Select(Block(0, 5, 0, Cells));
    ASSERT_TRUE(Edits::SetGroups(Object, 7, true));
    Select({0});
    Edits::ExpandToGroups(Object, -1, false);
    EXPECT_EQ(Selected(Object), Block(0, 5, 0, Cells)) << "the flood stops at triangles of other groups";
}

TEST_F(FMeshSelectionEditsTest, NewGroupsGivesEachRegionAFreshGroupAndUndoBringsTheSelectionBack)
{
    Object->EditMesh([](FDynamicMesh3& Mesh) { Mesh.EnableTriangleGroups(0); });
    const FDynamicMesh3 Original = MeshOf(Object);
    // The two blocks share no vertex, so they count as separate regions within one selection.
    std::vector<int32> TwoRegions = Block(0, 2, 0, 2);
    for (int32 TriangleID : Block(7, 9, 7, 9))
        TwoRegions.push_back(TriangleID);
    Select(TwoRegions);
    const int32 Steps = Position();
    // Group -1 asks for a new group per connected region, whereas a value such as 7 or 0 is
    // assigned as it stands. The command also empties the selection, so its undo has two things to
    // restore.
    ASSERT_TRUE(Edits::SetGroups(Object, -1, true));
    EXPECT_EQ(Position(), Steps + 1);
    EXPECT_TRUE(Selected(Object).empty());
    const FDynamicMesh3 Grouped = MeshOf(Object);
    const int32 GroupA = Grouped.GetTriangleGroup(CellTriangles(0, 0)[0]);
    const int32 GroupB = Grouped.GetTriangleGroup(CellTriangles(7, 7)[0]);
    EXPECT_NE(GroupA, GroupB);
    EXPECT_NE(GroupA, 0);
    // Cell (1, 1) lies diagonally across the first region from cell (0, 0), so this shows that the
    // whole region shares one group. Cell (5, 5) was never selected and must keep group 0.
    EXPECT_EQ(Grouped.GetTriangleGroup(CellTriangles(1, 1)[1]), GroupA);
    EXPECT_EQ(Grouped.GetTriangleGroup(CellTriangles(5, 5)[0]), 0);

    History()->Undo();
    EXPECT_EQ(MeshOf(Object).GetTriangleGroup(CellTriangles(0, 0)[0]), 0);
    EXPECT_EQ(Selected(Object), Sorted(TwoRegions)) << "undo restores the groups and the selection";

    // Relies on the selection that the undo has just restored. The triangles are already back in
    // group 0, yet the command still succeeds and records a step.
    ASSERT_TRUE(Edits::SetGroups(Object, 0, true));
    EXPECT_EQ(LastStep().ToString(), "Clear Groups");
}

TEST_F(FMeshSelectionEditsTest, MeshCommandsEditTheMeshAndUndoRestoresMeshAndSelection)
{
    // Four cells around one inner vertex: 8 triangles on a 3 × 3 patch of 9 vertices, 8 of them on
    // the rim.
    const std::vector<int32> Centre = Block(4, 6, 4, 6);
    // The counts follow from that patch. Deleting takes 8 of 200 triangles, but just the middle
    // vertex loses all its triangles, so 121 becomes 120. Disconnecting keeps every triangle and
    // doubles the 8 rim vertices, giving 129; the middle one has no outside neighbour to part
    // from.
    struct FCase
    {
        const char* Name;
        std::function<bool(UDynamicMeshSO*)> Run;
        const char* Step;
        int32 TrianglesAfter;
        int32 VerticesAfter;
        bool bSelectionAfter;
    } Cases[] = {
        {"delete", [](UDynamicMeshSO* O) { return Edits::DeleteSelectedTriangles(O); }, "Delete Selected Triangles", 192, 120, false},
        {"disconnect", [](UDynamicMeshSO* O) { return Edits::DisconnectTriangles(O); }, "Disconnect Triangles", 200, 121 + 8, true},
    };
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Select(Centre);
        const int32 Steps = Position();
        const int32 Modifications = History()->GetSceneModificationCount();
        ASSERT_TRUE(Case.Run(Object));
        ASSERT_EQ(Position(), Steps + 1);
        EXPECT_EQ(LastStep().ToString(), Case.Step);
        EXPECT_GT(History()->GetSceneModificationCount(), Modifications) << "a mesh edit marks the scene unsaved";
        const FDynamicMesh3 After = MeshOf(Object);
        EXPECT_EQ(After.TriangleCount(), Case.TrianglesAfter);
        EXPECT_EQ(After.VertexCount(), Case.VerticesAfter);
        EXPECT_EQ(!Selected(Object).empty(), Case.bSelectionAfter);
        History()->Undo();
        // Comparing with Grid also guards the next case, whose expected counts assume that it
        // starts from the untouched mesh.
        ExpectSameMesh(MeshOf(Object), Grid);
        EXPECT_EQ(Selected(Object), Centre);
    }

    Select(AllTriangles());
    const int32 Steps = Position();
    // A refused command reports false and must leave both the history and the mesh as they were.
    EXPECT_FALSE(Edits::DeleteSelectedTriangles(Object));
    EXPECT_FALSE(Edits::DisconnectTriangles(Object));
    EXPECT_FALSE(Edits::SeparateTriangles(Object));
    EXPECT_EQ(Position(), Steps) << "no command takes the whole mesh";
    ExpectSameMesh(MeshOf(Object), Grid);
}

TEST_F(FMeshSelectionEditsTest, SeparateMovesTheTrianglesWithTheirAttributesAndMaterialsIntoANewObject)
{
    // UVs and normals on every corner, and a two-slot material set, must all reach the new object.
    Object->EditMesh([](FDynamicMesh3& Mesh) {
        Mesh.EnableAttributes();
        auto* UVs = Mesh.Attributes()->GetUVLayer(0);
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
        {
            UE::Geometry::FIndex3i Elements;
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                const FVector3d P = Mesh.GetTriVertex(TriangleID, Corner);
                // The UV is computed from the position, so it can be checked later without knowing
                // any element ID: a corner at Y = 20 gets 20 / 200 + 0.5 = 0.6. Each corner
                // appends its own element, so triangles share none.
                Elements[Corner] = UVs->AppendElement(FVector2f(float(P.Y / 200 + 0.5), float(P.Z / 200 + 0.5)));
            }
            UVs->SetTriangle(TriangleID, Elements);
        }
    });
    auto* Set = NewObject<UZVMaterialSet>(Object);
    Set->Materials = {NewObject<UZVMaterial>(Set), NewObject<UZVMaterial>(Set)};
    Object->SetMaterialSet(Set);
    // A transform other than the identity, so that a new object left at its default would fail the
    // comparison below.
    Object->SetTransform(FTransform(FVector(0, 0, 10)));
    Object->EditName([](FZVSceneObjectName& Name) { Name = FZVSceneObjectName{"Plate", -1}; });
    // Copied after the UVs were added, because undo has to return to this mesh and not to the bare
    // Grid.
    const FDynamicMesh3 Original = MeshOf(Object);

    const std::vector<int32> Centre = Block(4, 6, 4, 6);
    Select(Centre);
    const size_t ObjectsBefore = Scene->GetAllObjects().size();
    const int32 Steps = Position();
    ASSERT_TRUE(Edits::SeparateTriangles(Object));
    // Removing the triangles and adding the object count as one step, so the single Undo below
    // must reverse both.
    EXPECT_EQ(Position(), Steps + 1);
    ASSERT_EQ(Scene->GetAllObjects().size(), ObjectsBefore + 1);
    // Expects the new object at the end of the scene's list.
    auto* Part = Cast<UDynamicMeshSO>(Scene->GetAllObjects().back());
    ASSERT_NE(Part, nullptr);
    EXPECT_EQ(Part->GetName().BaseName, "Plate_part");
    EXPECT_TRUE(Part->GetTransform().Equals(Object->GetTransform()));
    const FDynamicMesh3 PartMesh = MeshOf(Part);
    EXPECT_EQ(PartMesh.TriangleCount(), 8);
    EXPECT_EQ(PartMesh.VertexCount(), 9);
    ASSERT_TRUE(PartMesh.HasAttributes());
    const auto* PartUVs = PartMesh.Attributes()->GetUVLayer(0);
    // The part numbers its own triangles, so its UVs are checked against corner positions and not
    // against IDs in the source mesh. The tolerance covers float UVs compared with double
    // positions.
    for (int32 TriangleID : PartMesh.TriangleIndicesItr())
    {
        ASSERT_TRUE(PartUVs->IsSetTriangle(TriangleID));
        const UE::Geometry::FIndex3i Elements = PartUVs->GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const FVector3d P = PartMesh.GetTriVertex(TriangleID, Corner);
            const FVector2f UV = PartUVs->GetElement(Elements[Corner]);
            EXPECT_NEAR(UV.X, P.Y / 200 + 0.5, 1e-6);
            EXPECT_NEAR(UV.Y, P.Z / 200 + 0.5, 1e-6);
        }
    }
    ASSERT_NE(Part->GetMaterialSet(), nullptr);
    // Compares the entries and not the sets, so the part may own a separate set as long as it
    // lists the same two materials in the same order.
    EXPECT_EQ(Part->GetMaterialSet()->Materials, Set->Materials);
    EXPECT_EQ(MeshOf(Object).TriangleCount(), 192);

    History()->Undo();
    EXPECT_EQ(Scene->GetAllObjects().size(), ObjectsBefore);
    ExpectSameMesh(MeshOf(Object), Original);
    EXPECT_EQ(Selected(Object), Centre) << "the moved triangles come back selected";
}

TEST_F(FMeshSelectionEditsTest, BoundaryRingAndApplyTriangleSelection)
{
    Select({});
    EXPECT_FALSE(Edits::SelectBoundaryRing(Object, 110, false)) << "cell (5, 5) touches no open border";
    // Triangle 0 lies in the corner cell (0, 0), so it does touch the open border.
    EXPECT_TRUE(Edits::SelectBoundaryRing(Object, 0, false));
    EXPECT_EQ(LastStep().ToString(), "Select Boundary Ring");
    // 200 - 128 = 72 triangles, both halves of the 36 outer cells. A half that meets the border at
    // just one vertex therefore belongs to the ring too.
    EXPECT_EQ(Selected(Object).size(), 200 - Block(1, 9, 1, 9).size()) << "the outer ring of cells";

    Select({1, 2});
    // The modes run on from each other's result: {1, 2} plus {2, 3} gives {1, 2, 3}, removing {2,
    // 3} leaves {1}, and replacing gives {2, 3}. ID 9999 is far past the grid's last triangle,
    // 199.
    const std::unordered_set<int32> Given{2, 3, 9999};
    Edits::ApplyTriangleSelection(Object, Given, Edits::ESelectionMode::Add, FText::FromString("Add"));
    EXPECT_EQ(Selected(Object), Sorted({1, 2, 3})) << "IDs that name no triangle are skipped";
    Edits::ApplyTriangleSelection(Object, Given, Edits::ESelectionMode::Remove, FText::FromString("Remove"));
    EXPECT_EQ(Selected(Object), std::vector<int32>{1});
    Edits::ApplyTriangleSelection(Object, Given, Edits::ESelectionMode::Replace, FText::FromString("Replace"));
    EXPECT_EQ(Selected(Object), Sorted({2, 3}));
    EXPECT_EQ(LastStep().ToString(), "Replace");
    const int32 Steps = Position();
    Edits::ApplyTriangleSelection(Object, Given, Edits::ESelectionMode::Replace, FText::FromString("Again"));
    EXPECT_EQ(Position(), Steps) << "a selection that comes out unchanged records no step";
}

TEST_F(FMeshSelectionEditsTest, ASelectionStepExpiresWithItsObject)
{
    // Built from the grid directly and not taken from the scene, so the test can discard it
    // without disturbing the fixture's own object.
    auto* Loose = NewObject<UDynamicMeshSO>(GetTransientPackage());
    Loose->InitializeFromMesh(App->GetWorld(), Grid);
    // The selection must not be empty here, because clearing nothing records no step and there
    // would be none to expire.
    Loose->ModifyTriangleSelectionFromList({1, 2}, false);
    Edits::ClearSelection(Loose);
    ASSERT_FALSE(History()->GetTransactions().empty());
    EXPECT_FALSE(History()->GetTransactions().back().HasExpired());
    // The history still holds the step after this; what changes is the answer it gives once its
    // object is garbage.
    Loose->MarkAsGarbage();
    EXPECT_TRUE(History()->GetTransactions().back().HasExpired());
}
