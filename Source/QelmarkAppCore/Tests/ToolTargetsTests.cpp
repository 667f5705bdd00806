// The tool targets read from the scene selection: what each selection shape gives the builders,
// and the one case that changes the scene (a lone unselected mesh gets selected, undoably).

#include "Tools/QKToolTargets.h"

#include "MeshScene/SceneObjectChanges.h"
#include "SceneTestFixture.h"

namespace
{
// Checks how the scene selection is turned into tool targets. Each test arranges a scene, then
// ExpectTargets runs the classification, the single-mesh query and the list query in that order on
// the same scene, so a change made by one is seen by the next. The expected class is 0 for no
// usable target, 1 for one mesh, 2 for one mesh with selected triangles and 3 for two meshes.
class ToolTargets : public FSceneTestFixture
{
protected:
    /** A grid object: a scene object that is not a mesh. */
    UZVSceneObject* AddGrid()
    {
        Scene->CreateModelGridSO(nullptr);
        // Relies on a new object being appended last in the scene's list.
        return Scene->GetAllObjects().back();
    }

    void ExpectTargets(int32 ExpectedClass, int32 ExpectedCount, UDynamicMeshSO* ExpectedSingle,
                       const std::vector<UDynamicMeshSO*>& ExpectedList)
    {
        // No case expects -1, so a query that leaves the count unwritten fails even where 0 is
        // expected.
        int32 Count = -1;
        EXPECT_EQ(QK::ClassifyMeshSOSelection(&Count), ExpectedClass);
        EXPECT_EQ(Count, ExpectedCount);
        EXPECT_EQ(QK::GetSingleSelectedMeshSO(), ExpectedSingle);
        EXPECT_EQ(QK::GetSelectedMeshSOs(), ExpectedList);
    }
};

TEST_F(ToolTargets, AnEmptySceneHasNoTargetAndRecordsNothing)
{
    const int32 Before = NumTransactions();
    ExpectTargets(0, 0, nullptr, {});
    EXPECT_EQ(NumTransactions(), Before);
}

TEST_F(ToolTargets, ALoneUnselectedMeshIsSelectedOnceWithUndo)
{
    UDynamicMeshSO* Mesh = AddPlane();
    Scene->ClearSelection();
    const int32 Before = NumTransactions();
    ExpectTargets(1, 1, Mesh, {Mesh});
    EXPECT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Mesh});
    EXPECT_EQ(NumTransactions(), Before + 1) << "one selection change, not one per query";
}

TEST_F(ToolTargets, SelectionShapesClassify)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane(FTransform(FVector(0, 300, 0)));
    UZVSceneObject* Grid = AddGrid();

    Scene->SetSelection({B, A});
    // The list follows the selection order, B before A, although A was added first.
    ExpectTargets(3, 2, nullptr, {B, A});

    Scene->SetSelection({A, Grid});
    // One object of another kind brings the class and count to 0, yet the list still holds the
    // mesh, so a non-empty list does not imply a usable class.
    ExpectTargets(0, 0, nullptr, {A});

    Scene->SetSelection({Grid});
    ExpectTargets(0, 0, nullptr, {});

    Scene->SetSelection({A});
    A->BeginElementSelectionChange();
    A->ModifyTriangleSelectionFromList({0, 1}, false);
    A->EndElementSelectionChange();
    ExpectTargets(2, 1, A, {A});
}

TEST_F(ToolTargets, ALoneObjectOfAnotherKindStaysUnselected)
{
    AddGrid();
    Scene->ClearSelection();
    ExpectTargets(0, 0, nullptr, {});
    EXPECT_FALSE(Scene->HasSelection());
}
} // namespace
