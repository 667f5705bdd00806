// "Combine" and "Duplicate" end to end on the headless application: what the builders accept, the
// combined object's geometry, frame and materials (every triangle keeps the material it showed),
// the new "Combined" object, the copies, and one undo step for each.

#include "MeshUtilityToolFixture.h"

namespace
{
// Shared setup for both tools. Tests that need the coloured pair call AddTwoMaterialObjects
// themselves; until then First and Second are null.
class CombineDuplicateTools : public FMeshUtilityToolFixture
{
protected:
    /** Red box at the origin; green and blue box rotated, scaled and moved. */
    void AddTwoMaterialObjects()
    {
        First = AddNamed("First", WithMaterialIDs(MakeBox(FVector3d(10, 10, 10), 3), 1), MakeMaterials({"Red"}));
        // Rotation, uneven scale and offset together make sure that geometry moved between the two
        // objects' frames without the full transform would show up as a changed surface.
        const FTransform Turned(FQuat(FVector(0, 0, 1), 0.5), FVector(0, 60, 5), FVector(2, 1, 1.5));
        Second = AddNamed("Second", WithMaterialIDs(MakeBox(FVector3d(10, 10, 10), 3), 2), MakeMaterials({"Green", "Blue"}), Turned);
        // Second is selected last, which makes it the object that Combine keeps.
        Select({First, Second});
    }
    UDynamicMeshSO* First = nullptr;
    UDynamicMeshSO* Second = nullptr;
};

TEST_F(CombineDuplicateTools, TheBuildersAskForTheirSelections)
{
    UDynamicMeshSO* A = AddObject(MakeBox(FVector3d(10, 10, 10)));
    UDynamicMeshSO* B = AddObject(MakeBox(FVector3d(10, 10, 10)), FTransform(FVector(0, 50, 0)));
    struct FCase
    {
        std::vector<UDynamicMeshSO*> Selection;
        bool bCombine, bDuplicate;
    };
    // An empty selection suits neither tool, one object suits only Duplicate, and two suit both.
    for (const FCase& Case : {FCase{{}, false, false}, FCase{{A}, false, true}, FCase{{A, B}, true, true}})
    {
        SCOPED_TRACE(Case.Selection.size());
        // Each case starts from an empty selection, so objects from the previous case don't count.
        Scene->ClearSelection();
        for (UDynamicMeshSO* Object : Case.Selection)
            Scene->SetSelected(Object, false, false);
        FToolBuilderState State;
        State.World = App->GetWorld();
        State.ToolManager = Tools->GetToolManager();
        // CanBuildTool is asked on the builders' default objects, so no tool is started and the
        // scene stays as it is between cases.
        EXPECT_EQ(GetDefault<UQKCombineMeshesToolBuilder>()->CanBuildTool(State), Case.bCombine);
        EXPECT_EQ(GetDefault<UQKDuplicateMeshesToolBuilder>()->CanBuildTool(State), Case.bDuplicate);
    }
}

TEST_F(CombineDuplicateTools, CombiningIntoTheLastObjectKeepsEveryTrianglesLookAndUndoesInOneStep)
{
    AddTwoMaterialObjects();
    // The surface is recorded for both objects together, so it can be compared with the single
    // combined object later.
    const FSurface Before = SurfaceOf({First, Second});
    const FTransform KeptTransform = Second->GetTransform();
    UZVMaterialSet* KeptSet = Second->GetMaterialSet();
    ASSERT_NE(Tools->BeginToolByName("Combine"), nullptr);
    // Counted after the tool starts, so the difference is what accepting adds.
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    ASSERT_EQ(MeshObjects(), std::vector<UDynamicMeshSO*>{Second});
    EXPECT_EQ(NameOf(Second), "Second");
    EXPECT_TRUE(Second->GetTransform().Equals(KeptTransform));
    // One material from First and two from Second make three.
    ASSERT_EQ(Second->GetMaterialSet()->Materials.size(), 3u);
    EXPECT_EQ(Second->GetMaterialSet()->Materials[0]->Name, "Green") << "the kept object's materials come first";
    EXPECT_EQ(SurfaceOf({Second}), Before) << "same triangles in the world, each with its own material";
    EXPECT_EQ(SelectedMeshObjects(), std::vector<UDynamicMeshSO*>{Second});
    EXPECT_EQ(NumTransactions(), Transactions + 1);

    History()->Undo();
    EXPECT_EQ(MeshObjects().size(), 2u);
    // Compares pointers: undo must bring back the very set the object had, not an equal copy.
    EXPECT_EQ(Second->GetMaterialSet(), KeptSet);
    EXPECT_EQ(SurfaceOf(MeshObjects()), Before);
}

TEST_F(CombineDuplicateTools, CombiningIntoANewObjectCentresItsPivotAndKeepsTheInputs)
{
    AddTwoMaterialObjects();
    const FSurface Before = SurfaceOf({First, Second});
    UQKCombineMeshesTool* Tool = Cast<UQKCombineMeshesTool>(Tools->BeginToolByName("Combine"));
    ASSERT_NE(Tool, nullptr);
    // The option is read on accept, so it has to be changed between starting and accepting the
    // tool.
    Tool->Settings->bDeleteExisting = false;
    ASSERT_TRUE(Tools->AcceptActiveTool());

    // Both inputs stay and the combined object joins them: 2 + 1 = 3.
    ASSERT_EQ(MeshObjects().size(), 3u);
    // The new object is left as the only selected one, which is how the test gets hold of it.
    const std::vector<UDynamicMeshSO*> Selected = SelectedMeshObjects();
    ASSERT_EQ(Selected.size(), 1u);
    UDynamicMeshSO* Combined = Selected[0];
    EXPECT_EQ(NameOf(Combined), "Combined");
    EXPECT_EQ(SurfaceOf({Combined}), Before);
    UE::Geometry::FAxisAlignedBox3d LocalBounds;
    // These bounds are in the object's own coordinates, so a centre at zero means that the pivot
    // lies in the middle; the world position is covered by the surface check.
    Combined->ProcessMesh([&](const FDynamicMesh3& Mesh) { LocalBounds = Mesh.GetBounds(); });
    EXPECT_TRUE(LocalBounds.Center().Equals(FVector3d(0, 0, 0), 1e-9)) << "the pivot is the centre of the bounds";
    EXPECT_NE(Combined->GetMaterialSet()->Materials[0], First->GetMaterialSet()->Materials[0]) << "copies, not shared";
    EXPECT_EQ(SurfaceOf({First, Second}), Before);

    History()->Undo();
    EXPECT_EQ(MeshObjects().size(), 2u);
}

TEST_F(CombineDuplicateTools, CancelChangesNothing)
{
    AddTwoMaterialObjects();
    ASSERT_NE(Tools->BeginToolByName("Combine"), nullptr);
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_EQ(MeshObjects().size(), 2u);
    EXPECT_EQ(NumTransactions(), Transactions);

}

TEST_F(CombineDuplicateTools, DuplicatingCopiesNamesTransformsAndMaterialsInOneUndoStep)
{
    AddTwoMaterialObjects();
    // Third has no material set, so the loop below also covers the case where the copy must have
    // none.
    UDynamicMeshSO* Third = AddNamed("Third", MakeBox(FVector3d(5, 5, 5)), nullptr, FTransform(FVector(0, -50, 0)));
    Select({First, Second, Third});
    // Counted before the tool starts, unlike in the Combine tests, because Duplicate accepts
    // itself during the frames that follow.
    const int32 Transactions = NumTransactions();
    ASSERT_NE(Tools->BeginToolByName("Duplicate"), nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(Tools->HaveActiveTool()) << "the tool accepts itself";

    const std::vector<UDynamicMeshSO*> Copies = SelectedMeshObjects();
    ASSERT_EQ(Copies.size(), 3u);
    const UDynamicMeshSO* Sources[] = {First, Second, Third};
    // Pairing by index relies on the copies being selected in the same order as their sources.
    for (size_t Index = 0; Index < 3; ++Index)
    {
        SCOPED_TRACE(Index);
        EXPECT_NE(Copies[Index], Sources[Index]);
        EXPECT_EQ(NameOf(Copies[Index]), NameOf(const_cast<UDynamicMeshSO*>(Sources[Index])));
        EXPECT_TRUE(Copies[Index]->GetTransform().Equals(Sources[Index]->GetTransform()));
        EXPECT_EQ(SurfaceOf({Copies[Index]}), SurfaceOf({const_cast<UDynamicMeshSO*>(Sources[Index])}));
        if (const UZVMaterialSet* Set = Sources[Index]->GetMaterialSet())
        {
            ASSERT_NE(Copies[Index]->GetMaterialSet(), nullptr);
            // The materials must be separate objects with the same image data, so that editing a
            // copy leaves its source alone.
            EXPECT_NE(Copies[Index]->GetMaterialSet()->Materials[0], Set->Materials[0]);
            EXPECT_EQ(Copies[Index]->GetMaterialSet()->Materials[0]->BaseColorImage.RawData, Set->Materials[0]->BaseColorImage.RawData);
        }
        else
            EXPECT_EQ(Copies[Index]->GetMaterialSet(), nullptr);
    }
    EXPECT_EQ(NumTransactions(), Transactions + 1);
    History()->Undo();
    // Three sources and three copies made six; one undo has to remove all the copies.
    EXPECT_EQ(MeshObjects().size(), 3u);
}
} // namespace
