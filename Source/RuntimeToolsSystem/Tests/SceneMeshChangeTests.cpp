// Mesh edits recorded by tools undo and redo through the scene: a replacement recorded on a mesh
// object's component, a mesh change recorded on the object itself, and a component edit made in place.

#include "SceneTestFixture.h"

#include "Changes/MeshChange.h"
#include "Changes/MeshReplacementChange.h"

namespace
{
using UE::Geometry::FDynamicMesh3;

// The count starts at -1, so a callback that never ran cannot be taken for an empty mesh, which
// would give 0.
int32 TriangleCountOf(const UDynamicMeshSO* Object)
{
    int32 Count = -1;
    Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Count = Mesh.TriangleCount(); });
    return Count;
}
}

TEST_F(FSceneTestFixture, RecordedMeshEditsUndoAndRedoThroughTheObject)
{
    struct FCase
    {
        const char* Name;
        bool bOnComponent;
    };
    for (const FCase& Case : {FCase{"replacement on the component", true}, FCase{"mesh change on the object", false}})
    {
        SCOPED_TRACE(Case.Name);
        UDynamicMeshSO* Object = AddPlane();
        const int32 Before = TriangleCountOf(Object);
        // Undo puts Old back, so it needs as many triangles as the plane from AddPlane: a 3 x 3
        // grid has 9 cells and 18 triangles. New is a single cell with 2, so the two states cannot
        // be confused.
        auto Old = std::make_shared<FDynamicMesh3>(MakeGridPlane(3, 100.0));
        auto New = std::make_shared<FDynamicMesh3>(MakeGridPlane(1, 100.0));
        // The object already holds the new mesh when the change is recorded. The count of 2
        // checked below is the starting point for the undo.
        Object->CopyMesh(*New);
        std::unique_ptr<FToolCommandChange> Change;
        UObject* Target = Object;
        if (Case.bOnComponent)
        {
            Change = std::make_unique<FMeshReplacementChange>(Old, New);
            // Here the undo is applied to the component and has to reach the object from there. In
            // the other case it starts at the object and has to reach the component, so both
            // meshes are compared after each step.
            Target = Object->GetDynamicMeshComponent();
        }
        else
        {
            Change = std::make_unique<FMeshChange>(Old, New);
        }
        AppendUndoChange(Target, std::move(Change), FText::FromString("Edit"), true);
        ASSERT_EQ(TriangleCountOf(Object), 2);

        History->Undo();
        EXPECT_EQ(TriangleCountOf(Object), Before);
        EXPECT_EQ(Object->GetDynamicMeshComponent()->GetMesh()->TriangleCount(), Before);
        FZVHitResult Hit;
        EXPECT_TRUE(Object->IntersectRay(FRay(FVector(-100, 10, 10), FVector(1, 0, 0)), Hit));
        History->Redo();
        EXPECT_EQ(TriangleCountOf(Object), 2);
        EXPECT_EQ(Object->GetDynamicMeshComponent()->GetMesh()->TriangleCount(), 2);
    }
}

TEST_F(FSceneTestFixture, EditsMadeOnTheComponentReachTheObjectsMesh)
{
    UDynamicMeshSO* Object = AddPlane();
    const int32 Before = TriangleCountOf(Object);
    // One triangle less, 17 of 18, is enough to show that the object does not keep a stale copy.
    Object->GetDynamicMeshComponent()->EditMesh([](FDynamicMesh3& Mesh) { Mesh.RemoveTriangle(0); });
    EXPECT_EQ(TriangleCountOf(Object), Before - 1);
}
