/*
 * Drives the scene subsystem through the fixture's scene and undo history, checking what a user
 * would notice: names, IDs, selection, undo, picking, deferred work and bounds. Edits go in
 * through the scene, and the tests then compare its object list and selection with the number of
 * transactions recorded. Setup edits add transactions of their own, so tests that count them take
 * a baseline first. Expected names and IDs start from the beginning because the fixture builds a
 * new scene and resets the ID counter for each test.
 */
#include "SceneTestFixture.h"

#include "MeshScene/SceneObjectChanges.h"

#include <string>
#include <vector>

using SceneSubsystemTest = FSceneTestFixture;

TEST_F(SceneSubsystemTest, NamesOfTheSameBaseGetRisingSuffixesAboveTheHighestInUse)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane();
    UDynamicMeshSO* C = AddPlane();
    EXPECT_EQ(A->GetDisplayNameUTF8(), "Mesh");
    EXPECT_EQ(B->GetDisplayNameUTF8(), "Mesh1");
    EXPECT_EQ(C->GetDisplayNameUTF8(), "Mesh2");
    Scene->DeleteSceneObject(B);
    // Suffixes 0 to 2 were handed out and Mesh1 is gone, but the next one is the highest in use
    // plus one, 2 + 1 = 3, and the freed 1 is not filled.
    EXPECT_EQ(AddPlane()->GetName().Suffix, 3);
}

TEST_F(SceneSubsystemTest, ObjectIDsCountUpAndARequestedIDInUseIsRaisedUntilFree)
{
    UDynamicMeshSO* First = AddPlane();
    UDynamicMeshSO* Second = AddPlane();
    EXPECT_EQ(First->GetObjectID(), 1);
    EXPECT_EQ(Second->GetObjectID(), 2);
    // A free requested ID is used as it is. The counter still moves past 3 here, which is why 3 is
    // free at the end of the test.
    EXPECT_EQ(AddMesh(MakeGridPlane(1, 10), FTransform::Identity, true, 40)->GetObjectID(), 40);
    // The counter hands out 4 next; asking for 1 (taken) keeps 4.
    EXPECT_EQ(AddMesh(MakeGridPlane(1, 10), FTransform::Identity, true, 1)->GetObjectID(), 4);
    ResetSceneObjectIDCounter();
    EXPECT_EQ(AddPlane()->GetObjectID(), 3) << "1 and 2 are in use, so the fresh ID is raised";
}

TEST_F(SceneSubsystemTest, SelectionChangesAreRecordedWithoutModifyingTheScene)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane();
    const int32 Before = NumTransactions();
    const int32 Modifications = History->GetSceneModificationCount();
    // Marks the scene saved after the two adds, so the check below would catch a selection change
    // that counted as an unsaved edit.
    Scene->MarkSceneSaved();

    struct FCase
    {
        std::vector<UZVSceneObject*> Selection;
        bool bRecorded;
    };
    // Each row starts from the selection the row before left, so their order matters. Order within
    // a selection counts as a difference: {A, B} to {B, A} is recorded, a repeated {A, B} is not.
    const FCase Cases[] = {
        {{A, B}, true},
        {{A, B}, false},  // same order: nothing to record
        {{B, A}, true},   // same objects, another order
        {{}, true},
    };
    int32 Expected = Before;
    for (const FCase& Case : Cases)
    {
        Scene->SetSelection(Case.Selection);
        Expected += Case.bRecorded ? 1 : 0;
        ASSERT_EQ(NumTransactions(), Expected);
        if (Case.bRecorded)
        {
            EXPECT_EQ(History->GetTransactions().back().Description.ToString(), "Selection Change");
        }
    }
    EXPECT_EQ(History->GetSceneModificationCount(), Modifications);
    EXPECT_FALSE(Scene->IsSceneModified());

    // The selection is empty now. The first undo returns to {B, A} and the second to {A, B}, since
    // the repeated row left no step between them.
    History->Undo();
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{B, A}));
    History->Undo();
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{A, B}));
}

TEST_F(SceneSubsystemTest, SetSelectedWithDeselectOthersKeepsOnlyThatObjectInOneRecord)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane();
    Scene->SetSelection({A, B});
    const int32 Before = NumTransactions();
    // A is already selected, so the one visible effect is that B drops out, and that must take a
    // single undo step.
    Scene->SetSelected(A, false, true);
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_EQ(NumTransactions(), Before + 1);
}

TEST_F(SceneSubsystemTest, AddDeleteUndoRedoRestoreTheSceneAndCountUnsavedChanges)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane();
    EXPECT_TRUE(Scene->IsSceneModified());
    Scene->MarkSceneSaved();
    Scene->SetSelection({B});
    EXPECT_FALSE(Scene->IsSceneModified());

    // Deleting also deselects B, and both belong to one transaction: the single undo below brings
    // back the object and its selection.
    ASSERT_TRUE(Scene->DeleteSelectedSceneObjects());
    EXPECT_EQ(Scene->GetAllObjects(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_FALSE(Scene->HasSelection());
    EXPECT_TRUE(Scene->IsSceneModified());

    History->Undo();
    EXPECT_EQ(Scene->GetAllObjects(), (std::vector<UZVSceneObject*>{A, B}));
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{B}));
    // The same B pointer is used after the deletion, so the object has to outlive its removal from
    // the scene. Its component is registered exactly while B is in the scene.
    EXPECT_TRUE(B->GetDynamicMeshComponent()->IsRegistered());
    EXPECT_FALSE(Scene->IsSceneModified());

    History->Redo();
    EXPECT_EQ(Scene->GetAllObjects(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_FALSE(B->GetDynamicMeshComponent()->IsRegistered());
    EXPECT_TRUE(Scene->IsSceneModified());

    // Undoes the deletion first, then the two steps named beside the next lines. That goes back
    // past the saved point, and being behind it counts as modified just as being ahead does.
    History->Undo();
    History->Undo();  // the selection of B
    History->Undo();  // adding B
    EXPECT_EQ(Scene->GetAllObjects(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_TRUE(Scene->IsSceneModified());
}

TEST_F(SceneSubsystemTest, DeletingASelectedObjectNotifiesTheSelectionBeforeTheScene)
{
    UDynamicMeshSO* A = AddPlane();
    Scene->SetSelection({A});
    std::vector<std::string> Events;
    // The listeners are added after the selection is made, so the list holds just the events of
    // the deletion. Selection listeners run first and therefore never see a deleted object still
    // selected.
    Scene->OnSelectionModified.AddLambda([&](UZVSceneSubsystem*) { Events.push_back("selection"); });
    Scene->OnSceneModified.AddLambda([&](UZVSceneSubsystem*) { Events.push_back("scene"); });
    ASSERT_TRUE(Scene->DeleteSceneObject(A));
    EXPECT_EQ(Events, (std::vector<std::string>{"selection", "scene"}));
    EXPECT_FALSE(Scene->DeleteSceneObject(A)) << "already out of the scene";
}

TEST_F(SceneSubsystemTest, DuplicateSelectsTheCopiesAndOneUndoTakesThemAway)
{
    UDynamicMeshSO* A = AddPlane(FTransform(FVector(0, 30, 0)));
    Scene->SetSelection({A});
    ASSERT_TRUE(Scene->DuplicateSelectedSceneObjects());
    ASSERT_EQ(Scene->GetNumObjects(), 2);
    UZVSceneObject* Copy = Scene->GetAllObjects()[1];
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{Copy}));
    EXPECT_EQ(Copy->GetDisplayNameUTF8(), "Mesh1");
    EXPECT_TRUE(Copy->GetTransform().Equals(A->GetTransform()));
    EXPECT_EQ(History->GetTransactions().back().Description.ToString(), "Duplicate");

    // Creating the copy and moving the selection to it share one transaction, so a single undo
    // removes Mesh1 and selects A again.
    History->Undo();
    EXPECT_EQ(Scene->GetAllObjects(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{A}));
}

// A mesh object's tree measures along its local ray; a scaled object must still be ranked by its
// distance in the world.
TEST_F(SceneSubsystemTest, NearestHitComparesWorldDistancesAcrossScaledObjects)
{
    FTransform Scaled;
    Scaled.SetScale3D(FVector(10, 10, 10));
    // In local units Far would win, 5 against 20; scaled by 10 it lies at 50 in the world and
    // loses to Near.
    UDynamicMeshSO* Far = AddMesh(MakeGridPlane(2, 10, 5.0), Scaled);  // local x 5, world x 50
    UDynamicMeshSO* Near = AddMesh(MakeGridPlane(2, 100, 20.0));       // world x 20
    const FRay Ray(FVector(0, 1, 1), FVector(1, 0, 0));

    FZVHitResult Hit;
    EXPECT_EQ(Scene->FindNearestHitObject(Ray, Hit), Near);
    EXPECT_NEAR(Hit.HitDistance, 20.0, 1e-6);

    FZVHitResult FarHit;
    ASSERT_TRUE(Far->IntersectRay(Ray, FarHit));
    EXPECT_NEAR(FarHit.HitDistance, 50.0, 1e-6);
    EXPECT_NEAR(FarHit.HitPoint.X, 50.0, 1e-6);
    // The local distance of 5 would pass a limit of 30, while the world distance of 50 must not.
    EXPECT_FALSE(Far->IntersectRay(Ray, FarHit, 30.0)) << "the limit is in world units too";

    Scene->DeleteSceneObject(Near);
    // With Near gone, Far at 50 is beyond the limit of 30. The 77 is a marker that shows a miss
    // leaves the caller's result as it was.
    FZVHitResult Untouched;
    Untouched.HitElementID = 77;
    EXPECT_EQ(Scene->FindNearestHitObject(Ray, Untouched, 30.0), nullptr);
    EXPECT_EQ(Untouched.HitElementID, 77);
}

TEST_F(SceneSubsystemTest, EqualHitDistancesGoToTheEarlierObject)
{
    // Both planes lie at x = 20, so the distances tie and the object added first has to win.
    // Picking would otherwise depend on how the scene is searched.
    UDynamicMeshSO* First = AddMesh(MakeGridPlane(2, 100, 20.0));
    AddMesh(MakeGridPlane(2, 100, 20.0));
    FZVHitResult Hit;
    EXPECT_EQ(Scene->FindNearestHitObject(FRay(FVector(0, 1, 1), FVector(1, 0, 0)), Hit), First);
}

TEST_F(SceneSubsystemTest, DeferredQueueAcceptsSixtyOneAndRefusesTheNextUntilDrained)
{
    int32 Ran = 0;
    for (int32 i = 0; i < 61; ++i)
    {
        ASSERT_TRUE(Scene->EnqueueDeferredAction([&Ran] { ++Ran; })) << i;
    }
    // The queue is full at 61. A refused action is dropped rather than kept for later, so the
    // caller must check the result; the flag proves it never ran in the drain.
    bool bRefusedRan = false;
    EXPECT_FALSE(Scene->EnqueueDeferredAction([&bRefusedRan] { bRefusedRan = true; }));
    EXPECT_EQ(Scene->GetNumDeferredActions(), 61);

    Scene->RunDeferredActions();
    EXPECT_EQ(Ran, 61);
    EXPECT_FALSE(bRefusedRan);
    EXPECT_EQ(Scene->GetNumDeferredActions(), 0);
    EXPECT_TRUE(Scene->EnqueueDeferredAction([&Ran] { ++Ran; }));
}

TEST_F(SceneSubsystemTest, AnActionQueuedWhileDrainingRunsInTheSamePass)
{
    std::vector<int32> Order;
    Scene->EnqueueDeferredAction([&] {
        Order.push_back(1);
        // Queued through the free function from inside a running action. It must reach the same
        // queue and run before RunDeferredActions returns, so the drain cannot work from a count
        // or copy taken at the start.
        ZV::EnqueueSceneDeferredAction([&] { Order.push_back(2); });
    });
    Scene->RunDeferredActions();
    EXPECT_EQ(Order, (std::vector<int32>{1, 2}));
}

TEST_F(SceneSubsystemTest, SelectionBoundsCoverTheSelectionOrEverythingOrTheDefaultBox)
{
    // An empty scene still gives a valid box, so callers have something to frame.
    const FBox Empty = Scene->GetActiveSelectionBounds();
    EXPECT_TRUE(Empty.IsValid);
    EXPECT_EQ(Empty.Min, FVector(-1000, -1000, -1000));
    EXPECT_EQ(Empty.Max, FVector(1000, 1000, 1000));

    UDynamicMeshSO* A = AddMesh(MakeGridPlane(1, 10), FTransform(FVector(100, 0, 0)));
    AddMesh(MakeGridPlane(1, 10), FTransform(FVector(-100, 0, 0)));
    // With nothing selected, both planes count and the minimum is -100. Selecting A leaves its
    // plane alone, at x = 100.
    EXPECT_NEAR(Scene->GetActiveSelectionBounds().Min.X, -100, 1e-6);
    Scene->SetSelection({A});
    EXPECT_NEAR(Scene->GetActiveSelectionBounds().Min.X, 100, 1e-6);
}
