// Grid scene objects: creation with undo records, names, ray hits through the grid collider, and
// duplication of selections that hold them.

#include "SceneTestFixture.h"

#include "MeshScene/ModelGridSO.h"

#include "GridActor/ZVModelGridComponent.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"

namespace
{
// Adds the grid collider's parallel backend and a one-cell grid object to the scene fixture. Every
// grid from AddGrid has the same filled cell, so a test can work out the expected surface from the
// object's transform alone.
class FModelGridSOFixture : public FSceneTestFixture
{
protected:
    void SetUp() override
    {
        FSceneTestFixture::SetUp();
        // The grid collider builds its picking data on the parallel backend.
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    }

    /** Makes Grid one of 10-unit cells with the cell (0, 0, 0) filled, i.e. the box [0, 10]³ in local space. */
    static void MakeOneCellGrid(ZV::ModelGrid& Grid)
    {
        Grid.Initialize(ZV::Vector3d{10, 10, 10});
        ZV::ModelGridCell Cell;
        Cell.CellType = ZV::EModelGridCellType::Filled;
        Grid.SetCell(ZV::Vector3i{0, 0, 0}, Cell);
    }

    // Sets the grid and the transform inside the creation callback, so they belong to the creation
    // itself: the first test counts one undo record for each call.
    UModelGridSO* AddGrid(const FTransform& Transform = FTransform::Identity)
    {
        return Scene->CreateModelGridSO([&](UModelGridSO* Object) {
            ZV::ModelGrid Grid;
            MakeOneCellGrid(Grid);
            Object->SetGrid(std::move(Grid));
            Object->SetTransform(Transform);
        });
    }
};
}

TEST_F(FModelGridSOFixture, CreationNamesRecordsAndUndoes)
{
    UModelGridSO* First = AddGrid();
    UModelGridSO* Second = AddGrid();
    ASSERT_NE(First->GetGridActor(), nullptr);
    EXPECT_EQ(First->GetName().GetDisplayText(), "Object");
    EXPECT_EQ(Second->GetName().GetDisplayText(), "Object1");
    EXPECT_NE(First->GetObjectID(), Second->GetObjectID());
    EXPECT_EQ(Scene->FindSceneObjectByActor(Second->GetActor()), Second);
    // Two objects, two records: neither SetGrid nor SetTransform in the callback adds one of its
    // own. The Undo below therefore removes the whole second object in one step.
    ASSERT_EQ(NumTransactions(), 2);
    EXPECT_EQ(History->GetTransactions().back().Description.ToString(), "Add SceneObject");
    History->Undo();
    EXPECT_FALSE(Scene->ContainsObject(Second));
    History->Redo();
    EXPECT_TRUE(Scene->ContainsObject(Second));
}

TEST_F(FModelGridSOFixture, RaysHitTheSurfaceCellsInWorldSpace)
{
    struct FCase
    {
        const char* Name;
        FTransform Transform;
        FRay Ray;
        // Zero means no limit: the front face is hit 100 units away with 0.0, while a limit of
        // 50.0 turns the same ray into a miss.
        double MaxDistance;
        bool bHit;
        // Measured in world units along the ray. In the moved and scaled case the cell's top rises
        // from z = 10 to 20, so a ray starting at z = 100 travels 80, not the 40 it would be in
        // the grid's local space.
        double Distance;
        FVector Normal;
    };
    const FVector Third(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
    const FCase Cases[] = {
        {"front face", FTransform::Identity, FRay(FVector(-100, 5, 5), FVector(1, 0, 0)), 0.0, true, 100.0, FVector(-1, 0, 0)},
        {"moved and scaled", FTransform(FQuat::Identity, FVector(0, 100, 0), FVector(2, 2, 2)),
         FRay(FVector(5, 110, 100), FVector(0, 0, -1)), 0.0, true, 80.0, FVector(0, 0, 1)},
        {"beyond the distance limit", FTransform::Identity, FRay(FVector(-100, 5, 5), FVector(1, 0, 0)), 50.0, false, 0, FVector()},
        {"beside the cell", FTransform::Identity, FRay(FVector(-100, 50, 5), FVector(1, 0, 0)), 0.0, false, 0, FVector()},
        // Mirrored in X the cell spans [-10, 0] along X; both faces hit keep pointing outwards.
        {"mirrored, mirrored face", FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(-1, 1, 1)),
         FRay(FVector(100, 5, 5), FVector(-1, 0, 0)), 0.0, true, 100.0, FVector(1, 0, 0)},
        {"mirrored, other face", FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(-1, 1, 1)),
         FRay(FVector(-5, 5, 100), FVector(0, 0, -1)), 0.0, true, 90.0, FVector(0, 0, 1)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UModelGridSO* Object = AddGrid(Case.Transform);
        FZVHitResult Hit;
        ASSERT_EQ(Object->IntersectRay(Case.Ray, Hit, Case.MaxDistance), Case.bHit);
        Scene->RemoveSceneObject(Object);
        if (!Case.bHit)
        {
            EXPECT_FALSE(Hit.bIsHit);
            continue;
        }
        EXPECT_TRUE(Hit.bIsHit);
        // A grid hit names no element: the ID is -1 and the weights below are equal thirds
        // wherever the ray lands.
        EXPECT_EQ(Hit.HitElementID, -1);
        EXPECT_NEAR(Hit.HitDistance, Case.Distance, 1e-6);
        EXPECT_TRUE(Hit.HitPoint.Equals(Case.Ray.PointAt(Case.Distance), 1e-6));
        EXPECT_TRUE(Hit.HitNormal.Equals(Case.Normal, 1e-6)) << Hit.HitNormal.ToString();
        EXPECT_EQ(Hit.HitBaryCoords, Third);
    }
}

TEST_F(FModelGridSOFixture, WithoutPickingDataNothingIsHit)
{
    UModelGridSO* Object = AddGrid();
    // The ray is the one that hits the front face in the test above, so the miss can only come
    // from the collision mode.
    Object->GetGridActor()->GetGridComponent()->SetGridCollisionMode(EModelGridComponentCollisionMode::NoCollision);
    FZVHitResult Hit;
    EXPECT_FALSE(Object->IntersectRay(FRay(FVector(-100, 5, 5), FVector(1, 0, 0)), Hit));
    EXPECT_EQ(Scene->FindNearestHitObject(FRay(FVector(-100, 5, 5), FVector(1, 0, 0)), Hit), nullptr);

    // Made without CreateModelGridSO, this object never had a grid set. It must still answer: rays
    // miss, and its bounds are a 100-unit cube about the origin.
    UModelGridSO* Bare = NewObject<UModelGridSO>(Scene.Get());
    EXPECT_FALSE(Bare->IntersectRay(FRay(FVector(-100, 5, 5), FVector(1, 0, 0)), Hit));
    EXPECT_EQ(Bare->GetBounds(), FBox(FVector(-50, -50, -50), FVector(50, 50, 50)));
}

TEST_F(FModelGridSOFixture, DuplicatingASelectionWithAGridCopiesOnlyTheMeshes)
{
    UModelGridSO* Grid = AddGrid();
    UDynamicMeshSO* Mesh = AddPlane();
    EXPECT_EQ(Grid->Duplicate(), nullptr);
    Scene->SetSelection({Grid, Mesh});
    const int32 NumObjects = Scene->GetNumObjects();
    ASSERT_TRUE(Scene->DuplicateSelectedSceneObjects());
    // Two objects are selected but only one is added, as Duplicate returns null for the grid. The
    // loop below checks that no such null ended up in the scene's list.
    ASSERT_EQ(Scene->GetNumObjects(), NumObjects + 1);
    const std::vector<UZVSceneObject*> Selection = Scene->GetSelection();
    ASSERT_EQ(Selection.size(), 1u);
    EXPECT_NE(Cast<UDynamicMeshSO>(Selection.front()), nullptr);
    for (UZVSceneObject* Object : Scene->GetAllObjects())
    {
        EXPECT_NE(Object, nullptr);
    }
    History->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), NumObjects);
}
